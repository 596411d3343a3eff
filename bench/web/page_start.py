#!/usr/bin/env python3
"""The page's start against a plain SDL page built by the same toolchain (bench/web/PlainPage.cpp).

Each load is a fresh headless Chromium (a cold start: no HTTP cache, no service worker) on the
page served from 127.0.0.1; the figure is the page's own clock at its first drawn frame (each page
logs "... first frame after N ms", performance.now() from the navigation). Pairs run interleaved,
game then plain, and the medians are compared. Also prints every file of the page gzipped: those a
start fetches (with the first pack of pictures of this window's pixel ratio, and at every other
density) and all of them.

  page_start.py --page-dir build-web/game/web --plain-dir build-web/game/bench/web [--pairs 7]
"""
import argparse
import gzip
import os
import statistics
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "web"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))

import serve  # noqa: E402  (web/serve.py, the page's own server)
from browser import Browser, find_chromium  # noqa: E402

WINDOW = (540, 960)


def first_frame_ms(chromium, url, needle):
    browser = Browser(chromium, *WINDOW)
    try:
        browser.navigate(url)
        line = browser.wait_console(needle, 60)
        return float(line.split("after", 1)[1].split()[0])
    finally:
        browser.close()


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def page_files(page_dir):
    files = []
    for root, _, names in os.walk(page_dir):
        if "CMakeFiles" in root or os.path.basename(root) in ("assets", "screenshots"):
            continue
        for name in names:
            if name.endswith((".cmake", ".stamp", ".json")) and name != "manifest.webmanifest":
                continue
            files.append(os.path.relpath(os.path.join(root, name), page_dir))
    return sorted(files)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page-dir", required=True)
    parser.add_argument("--plain-dir", required=True)
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--chromium", default=None)
    args = parser.parse_args()
    for d, f in ((args.page_dir, "numora.wasm"), (args.plain_dir, "plain.wasm")):
        if not os.path.isfile(os.path.join(d, f)):
            print(f"page_start: no {f} in {d}; run `make web` first")
            return 1
    chromium = args.chromium or find_chromium()
    if not chromium:
        print("page_start: no Chromium; `scripts/build-web-deps --browser` installs Debian's")
        return 1

    game_server = serve.start(args.page_dir)
    plain_server = serve.start(args.plain_dir)
    game_url = f"http://127.0.0.1:{game_server.server_address[1]}/index.html"
    plain_url = f"http://127.0.0.1:{plain_server.server_address[1]}/plain.html"
    game, plain = [], []
    try:
        for _ in range(args.pairs):
            game.append(first_frame_ms(chromium, game_url, "numora: first frame after"))
            plain.append(first_frame_ms(chromium, plain_url, "plain: first frame after"))
    finally:
        game_server.shutdown()
        plain_server.shutdown()
    g, p = statistics.median(game), statistics.median(plain)
    print(f"first frame at {WINDOW[0]} x {WINDOW[1]}, {args.pairs} interleaved cold loads each:")
    print(f"  numora page {g:.0f} ms (median; {', '.join(f'{v:.0f}' for v in game)})")
    print(f"  plain SDL page {p:.0f} ms (median; {', '.join(f'{v:.0f}' for v in plain)})")
    print(f"figure: page first frame ratio: {g / p:.2f} (goal <= 1.3)")

    # The pictures this window loads: the same rule as the page (index.html, densityFor).
    zoom = min(WINDOW[0] / 320, WINDOW[1] / 480) / 5
    density = next((name for name, z in (("x0.25", 0.25), ("x0.35", 0.35), ("half", 0.5), ("x0.7", 0.7))
                    if z >= zoom * 0.95), "x1")
    files = page_files(args.page_dir)
    sizes = {f: gzipped(os.path.join(args.page_dir, f)) for f in files}
    # A start fetches the page's files and its density's first pack of pictures; the second pack
    # comes after the first frame.
    common = sum(s for f, s in sizes.items() if not f.endswith(".pack"))
    print("gzipped: " + ", ".join(f"{f} {s / 1024:.0f} KiB" for f, s in sizes.items()))
    kib = 1024
    print(f"figure: page files a start fetches, gzipped ({density} pictures): "
          f"{(common + sizes[f'numora-{density}.pack']) / kib:.0f} KiB (goal <= 1024)")
    for name in ("x0.25", "x0.35", "half", "x0.7", "x1"):
        first, later = f"numora-{name}.pack", f"numora-{name}-later.pack"
        if first in sizes:
            print(f"  at {name}: {(common + sizes[first]) / kib:.0f} KiB, then {sizes.get(later, 0) / kib:.0f} KiB "
                  "after the first frame")
    print(f"figure: every file of the page, gzipped (all densities): {sum(sizes.values()) / kib:.0f} KiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
