#!/usr/bin/env python3
"""The first picture of the game's window against a plain SDL program's, seen from outside.

Starts its own Xvfb (on a display number it finds free, no window manager) and, for each renderer (the GPU
one, Mesa's GL here, and SDL's software one through SDL_RENDER_DRIVER=software), runs pairs of
starts interleaved, the order swapped every other pair: the game (a first start, in a fresh data
folder, in a 540 x 960 window) and bench_window --plain (the same window, the same renderer, a
gradient and 52 textured quads from the same picture files). Each start is timed by
bench_first_picture, which watches the X server for the window's first picture of more than one
colour. Prints each renderer's medians and the median of the pairs' ratios (game / plain).

  first_window.py --poller bench_first_picture --game numora --plain bench_window [--pairs 15]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def start_xvfb():
    # Xvfb picks a free display number itself and writes it on the pipe once it accepts clients.
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-br",
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=(write,))
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        xvfb.wait()
        raise SystemExit("first_window.py: Xvfb did not start")
    return xvfb, f":{number}"


def stop_xvfb(xvfb):
    xvfb.terminate()
    try:
        xvfb.wait(5)
    except subprocess.TimeoutExpired:
        xvfb.kill()
        xvfb.wait()


def first_picture_ms(poller, command, env):
    out = subprocess.run([poller, "--size", "540x960", "--"] + command, env=env, capture_output=True,
                         text=True, timeout=60)
    for line in out.stdout.splitlines():
        if line.startswith("first picture:"):
            return float(line.split(":")[1].split()[0])
    raise SystemExit(f"first_window.py: {command[0]}: {out.stderr.strip() or 'no picture'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--poller", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--plain", required=True)
    parser.add_argument("--pairs", type=int, default=15)
    parser.add_argument("--renderer", choices=["gpu", "software", "both"], default="both")
    args = parser.parse_args()

    xvfb, display = start_xvfb()
    data = tempfile.mkdtemp(prefix="numora-first-window-")
    try:
        renderers = ["gpu", "software"] if args.renderer == "both" else [args.renderer]
        for renderer in renderers:
            env = dict(os.environ, DISPLAY=display)
            env.pop("SDL_RENDER_DRIVER", None)
            if renderer == "software":
                env["SDL_RENDER_DRIVER"] = "software"
            plain = [args.plain, "--plain", "--frames", "100000"]
            game_ms, plain_ms, ratios = [], [], []

            def game():
                folder = tempfile.mkdtemp(dir=data)
                return first_picture_ms(args.poller, [args.game, "--window", "540x960", "--data-dir", folder], env)

            # One start of each not counted: the files and libraries in the page cache.
            game()
            first_picture_ms(args.poller, plain, env)
            for i in range(args.pairs):
                if i % 2 == 0:
                    g = game()
                    p = first_picture_ms(args.poller, plain, env)
                else:
                    p = first_picture_ms(args.poller, plain, env)
                    g = game()
                game_ms.append(g)
                plain_ms.append(p)
                ratios.append(g / p)
            print(f"{renderer}: first picture, median of {args.pairs} interleaved pairs: game "
                  f"{statistics.median(game_ms):.1f} ms (min {min(game_ms):.1f}, max {max(game_ms):.1f}), plain "
                  f"{statistics.median(plain_ms):.1f} ms (min {min(plain_ms):.1f}, max {max(plain_ms):.1f}); "
                  f"ratio {statistics.median(ratios):.2f} (pairs {min(ratios):.2f} to {max(ratios):.2f})")
            sys.stdout.flush()
    finally:
        stop_xvfb(xvfb)
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
