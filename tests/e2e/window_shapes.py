#!/usr/bin/env python3
"""The real window in every shape a desktop player gives it, under an X server with a window
manager that lets it be resized (openbox; run inside xvfb-run): started at 405 x 720, resized to
800 x 600 and 1280 x 720, made full screen with F11 and back. Each shape is pictured into the work
folder (shape-*.png) for a person to look at, and checked: the game in a centred column with the
background's grey beside it, New Game answering where it is drawn after a resize, full screen
kept in the settings. Then a window opened at 800 x 600 shows, in its centred column, exactly
what a 400 x 600 (2:3) window shows.

Exit status 0, 1 on a failure, 77 (skipped) without openbox.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_in_window import Window, fail, near  # noqa: E402

BLUE = (30, 137, 254)  # the New Game button


def geometry(window_id):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id], capture_output=True,
                         text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def resize(w, width, height):
    subprocess.run(["xdotool", "windowsize", w.id, str(width), str(height)], check=True)
    end = time.time() + 10
    while geometry(w.id) != (width, height):
        if time.time() > end:
            fail("the window manager did not resize the window to %dx%d (it is %s)" % (width, height, geometry(w.id)))
        time.sleep(0.1)
    time.sleep(0.6)  # a few frames at the new size
    w.width, w.height = width, height


def is_background(colour):
    return min(colour) >= 205 and max(colour) - min(colour) <= 8


def new_game_row(rows, x):
    """The rows of the New Game button's face down the column at x: the first long run of blue."""
    run = []
    for y, row in enumerate(rows):
        if near(row[x], BLUE, 40):
            run.append(y)
        elif len(run) > 8:
            break
        else:
            run = []
    return run


def settings(data):
    path = os.path.join(data, "settings.json")
    return json.load(open(path)) if os.path.exists(path) else {}


def check_shape(w, name):
    """The window's picture: the game laid out for the window's shape (320 points across, at least
    480 down), its column centred and the sides the background's grey."""
    rows = w.shot(name)
    height, width = len(rows), len(rows[0])
    if (width, height) != (w.width, w.height):
        fail("%s: the picture is %dx%d, the window %dx%d" % (name, width, height, w.width, w.height))
    laid_out_height = max(480.0, 320.0 * height / width)
    scale = min(width / 320.0, height / laid_out_height)
    column = 320.0 * scale
    left = int(round((width - column) / 2))
    if left > 4:
        for y in (height // 10, height // 2, height * 4 // 5):
            for x in (left // 2, width - 1 - left // 2):
                if not is_background(rows[y][x]):
                    fail("%s: beside the game at (%d, %d) the window is %s, not the background" % (name, x, y, rows[y][x]))
    if not new_game_row(rows, width // 2):
        fail("%s: no New Game button down the middle of the window" % name)
    return rows, left, column


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    openbox = shutil.which("openbox")
    if not openbox:
        print("skipped: no openbox (scripts/install-deps installs it)")
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    manager = subprocess.Popen([openbox, "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    try:
        data = os.path.join(args.work, "data")
        w = Window(args.program, args.work, "shapes", (405, 720), data, 5)
        w.wait_for_picture("shape-405x720", lambda rows: bool(new_game_row(rows, 202)), "no menu at 405x720")
        time.sleep(1.0)
        check_shape(w, "shape-405x720")
        resize(w, 800, 600)
        check_shape(w, "shape-800x600")
        resize(w, 1280, 720)
        rows, _, _ = check_shape(w, "shape-1280x720")

        # Full screen with F11 (kept in the settings), and back.
        subprocess.run(["xdotool", "key", "--window", w.id, "F11"], check=True)
        time.sleep(1.0)
        full = geometry(w.id)
        w.width, w.height = full
        if full[0] < 1280 or settings(data).get("window_fullscreen") is not True:
            fail("F11 did not make the window full screen and keep it (%s, %s)" % (full, settings(data)))
        check_shape(w, "shape-fullscreen")
        subprocess.run(["xdotool", "key", "--window", w.id, "F11"], check=True)
        time.sleep(1.0)
        w.width, w.height = geometry(w.id)
        if settings(data).get("window_fullscreen") is not False:
            fail("F11 again did not leave full screen in the settings: %s" % settings(data))

        # New Game where it is drawn after the resizes: the first time, the tutorial.
        rows = w.shot("before-new-game")
        run = new_game_row(rows, w.width // 2)
        subprocess.run(["xdotool", "mousemove", "--window", w.id, str(w.width // 2), str(run[len(run) // 2]),
                        "click", "1"], check=True)
        end = time.time() + 10
        while settings(data).get("qv_tutorialAlreadyShown") is not True:
            if time.time() > end:
                fail("New Game clicked where it is drawn did not open the tutorial")
            time.sleep(0.2)
        time.sleep(1.0)
        w.shot("tutorial-after-resize")
        w.close()

        # An 800 x 600 window shows in its column what a 2:3 window shows.
        pictures = {}
        for size in ((400, 600), (800, 600)):
            name = "%dx%d" % size
            s = Window(args.program, args.work, "fresh-" + name, size, os.path.join(args.work, "data-" + name), 5)
            s.wait_for_picture("fresh-" + name, lambda rows: bool(new_game_row(rows, size[0] // 2)), "no menu")
            time.sleep(1.5)  # past the fade-in
            pictures[size] = s.shot("fresh-" + name)
            s.close()
        narrow, wide = pictures[(400, 600)], pictures[(800, 600)]
        differing = sum(1 for y in range(600) for x in range(400) if not near(narrow[y][x], wide[y][x + 200], 6))
        if differing > 0:
            fail("the 800x600 window's column differs from the 2:3 window in %d pixels" % differing)
    finally:
        manager.terminate()
        manager.wait(timeout=10)
    print("ok: the window at 405x720, 800x600, 1280x720 and full screen; pictures in %s" % args.work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
