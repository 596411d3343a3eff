#!/usr/bin/env python3
"""The program in a window whose X server goes away: it must say so in a line of its own and exit
with status 1, not leave only Xlib's message. Xvfb picks a free display itself (-displayfd)."""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    args = parser.parse_args()

    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0",
                             "640x1024x24"], pass_fds=[write_fd], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as answer:
        display = answer.readline().strip()
    if not display:
        xvfb.kill()
        xvfb.wait()
        print("FAIL: Xvfb did not start")
        return 1
    try:
        return run_and_lose_the_display(args.program, display, xvfb)
    finally:
        if xvfb.poll() is None:
            xvfb.kill()
            xvfb.wait()


def run_and_lose_the_display(program, display, xvfb):
    with tempfile.TemporaryDirectory(prefix="numora-display-lost-") as data:
        env = dict(os.environ, DISPLAY=":" + display, SDL_AUDIODRIVER="dummy")
        game = subprocess.Popen([program, "--verbose", "--data-dir", data], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # Until the window draws; then the server goes, as when a session ends under the game.
        output = []
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            line = game.stdout.readline()
            if not line:
                break
            output.append(line)
            if "renderer:" in line:
                break
        time.sleep(0.5)
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait(timeout=10)
        try:
            rest, _ = game.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            game.kill()
            rest, _ = game.communicate()
            print("FAIL: the program went on after its display was gone\n" + "".join(output) + rest)
            return 1
    said = "".join(output) + rest
    lines = [line for line in said.splitlines() if line.startswith("numora: lost the display")]
    if game.returncode != 1 or len(lines) != 1:
        print(f"FAIL: exit status {game.returncode}, {len(lines)} \"numora: lost the display\" lines:\n{said}")
        return 1
    print(f"ok: exit status 1 and \"{lines[0]}\"")
    return 0


if __name__ == "__main__":
    sys.exit(main())
