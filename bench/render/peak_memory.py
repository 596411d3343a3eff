#!/usr/bin/env python3
"""Peak resident memory of the game's window against a plain SDL program's, and of a headless start.

Starts its own Xvfb (on a display number it finds free) and runs whole processes interleaved, the
order swapped every other round, each one's peak resident set read from the kernel as it ends
(what /usr/bin/time -v reports): for each renderer (the GPU one, Mesa's GL here, and SDL's
software one through SDL_RENDER_DRIVER=software) bench_window (the game's application object in a
540 x 960 window, a first start on the menu), bench_window --board (a saved game's board) and
bench_window --plain (the same window and renderer, a gradient and the same pictures); then the
game headless with a screenshot at 540 x 960. Prints the medians and the game's excess over the
plain program (the goal: at most 10 MB), and the headless figure (the goal: at most 40 MB).

  peak_memory.py --bench bench_window --game numora [--rounds 7]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from first_window import start_xvfb, stop_xvfb


def peak_kib(command, env):
    """Runs `command` to its end; its peak resident set in KiB."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"peak_memory.py: {' '.join(command)}: exit status {process.returncode}")
    return usage.ru_maxrss


def mib(kib):
    return kib / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="bench_window")
    parser.add_argument("--game", required=True, help="numora")
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()

    xvfb, display = start_xvfb()
    data = tempfile.mkdtemp(prefix="numora-peak-memory-")
    try:
        for renderer in ["software", "gpu"]:
            env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
            env.pop("SDL_RENDER_DRIVER", None)
            if renderer == "software":
                env["SDL_RENDER_DRIVER"] = "software"
            runs = {"plain": [args.bench, "--plain"], "menu": [args.bench], "board": [args.bench, "--board"]}
            peaks = {name: [] for name in runs}
            for command in runs.values():  # not counted: the files and libraries in the page cache
                peak_kib(command, env)
            for i in range(args.rounds):
                order = list(runs) if i % 2 == 0 else list(reversed(runs))
                for name in order:
                    peaks[name].append(peak_kib(runs[name], env))
            plain = statistics.median(peaks["plain"])
            for name in ["menu", "board"]:
                game = statistics.median(peaks[name])
                excess = game - plain
                print(f"{renderer} window, {name}: peak {mib(game):.1f} MiB against {mib(plain):.1f} MiB for the "
                      f"plain program (medians of {args.rounds}): {mib(excess):+.1f} MiB = "
                      f"{excess * 1024 / 1e6:+.1f} MB (goal: at most +10 MB)")
            sys.stdout.flush()

        env = dict(os.environ)
        peaks = []
        shot = os.path.join(data, "shot.png")
        for _ in range(args.rounds):
            folder = tempfile.mkdtemp(dir=data)
            peaks.append(peak_kib([args.game, "--headless", "--window", "540x960", "--data-dir", folder + "/",
                                   "--screenshot", shot], env))
        headless = statistics.median(peaks)
        print(f"headless start with a screenshot at 540 x 960: peak {mib(headless):.1f} MiB = "
              f"{headless * 1024 / 1e6:.1f} MB (median of {args.rounds}; goal: at most 40 MB)")
    finally:
        stop_xvfb(xvfb)
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
