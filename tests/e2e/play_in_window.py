#!/usr/bin/env python3
"""Plays Numora in a real window with real mouse and key events (xdotool), under an X server
(run it inside xvfb-run), and checks what the player and the native side see.

1. First start, 2:3 window: the menu; New Game opens the tutorial; its three merges are clicked;
   then cells are clicked until a merge of the normal game has been saved. The back key only
   logs during play. The program is closed.
2. Next start, 9:16 window: the game resumes at once, drawn as saved (every tile's colour at its
   cell's centre).
3. A fresh start: Escape on the menu closes the program.

Screenshots of the board in both shapes are written to the work folder (board-2x3.png,
board-9x16.png) for a person to look at.
"""
import argparse
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

TILE_COLOURS = {1: (193, 246, 255), 2: (255, 215, 207), 3: (200, 252, 189), 4: (239, 187, 254),
                5: (255, 250, 193), 6: (151, 255, 223), 7: (255, 196, 147), 8: (215, 255, 110),
                9: (255, 163, 197), 10: (255, 253, 105), 11: (30, 137, 254)}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


# [SECTION] Pictures of the window

def read_xwd(path):
    """Returns (width, height, rows of (r, g, b)) from an xwd dump of a 24/32-bit window."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    offset = header_size + ncolors * 12
    if bits_per_pixel != 32:
        fail("unexpected xwd depth %d" % bits_per_pixel)
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        values = struct.unpack(order + "%dI" % width, line)
        rows.append([tuple((v & m) >> s for m, s in zip(masks, shifts)) for v in values])
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


class Window:
    def __init__(self, program, work, name, size, data_dir, seed, extra=()):
        self.work, self.name = work, name
        self.width, self.height = size
        self.log = os.path.join(work, name + ".jsonl")
        self.data_dir = data_dir
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen(
            [program, "--window", "%dx%d" % size, "--data-dir", data_dir, "--bridge-log", self.log,
             "--seed", str(seed), *extra], env=env)
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Numora"],
                             capture_output=True, text=True, timeout=30).stdout.split()
        if not out:
            fail("no window appeared")
        self.id = out[0]

    # Design points (320 wide, y up) to window pixels.
    def pixel(self, x, y):
        scale = self.width / 320.0
        return int(round(x * scale)), int(round(self.height - y * scale))

    def click(self, x, y, pause=0.15):
        px, py = self.pixel(x, y)
        subprocess.run(["xdotool", "mousemove", "--window", self.id, str(px), str(py), "click", "1"], check=True)
        time.sleep(pause)

    def key(self, name):
        subprocess.run(["xdotool", "key", "--window", self.id, name], check=True)
        time.sleep(0.3)

    def shot(self, name):
        dump = os.path.join(self.work, name + ".xwd")
        subprocess.run(["xwd", "-id", self.id, "-silent", "-out", dump], check=True)
        width, height, rows = read_xwd(dump)
        write_png(os.path.join(self.work, name + ".png"), width, height, rows)
        os.remove(dump)
        return rows

    def wait_for_picture(self, name, ready, what, timeout=30.0):
        """Shoots the window until `ready(rows)` holds (a slow build takes a while to start)."""
        end = time.time() + timeout
        while True:
            rows = self.shot(name)
            if ready(rows):
                return rows
            if time.time() > end:
                fail("%s: %s" % (self.name, what))
            time.sleep(0.25)

    def wait_for_message(self, name, what, timeout=30.0):
        end = time.time() + timeout
        while name not in self.names():
            if time.time() > end:
                fail("%s: %s; messages: %s" % (self.name, what, self.names()))
            time.sleep(0.25)

    def colour_at(self, rows, x, y):
        px, py = self.pixel(x, y)
        return rows[py][px]

    def messages(self):
        if not os.path.exists(self.log):
            return []
        return [json.loads(line) for line in open(self.log) if line.strip()]

    def names(self):
        return [m["calling_method_name"] for m in self.messages()]

    def close(self):
        self.process.send_signal(signal.SIGTERM)  # SDL turns it into a quit, as the close box does
        if self.process.wait(timeout=10) != 0:
            fail("%s: the program exited with %d" % (self.name, self.process.returncode))


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


# [SECTION] The board's geometry on each screen shape (as the HUD lays it out)

def board(shape_height):
    narrow = 320.0 / shape_height < 2.0 / 3.0
    k = 1.06 if narrow else 1.0
    side = 1444.0 / 5.0 * k
    e = (320.0 - side) / 2.0
    bottom = ((shape_height - e - 48.0) - 50.0) * 0.5 + 50.0 - side * 0.5
    pitch = 54.4 * k
    def cell(x, y):
        return (e + 8.4 + pitch / 2 + x * pitch, bottom + 8.4 + pitch / 2 + y * pitch)
    return cell


def saved_board(data_dir):
    text = open(os.path.join(data_dir, "savedata.json")).read()
    if not text:
        return None
    game = json.loads(json.loads(text)["savedata"])
    numbers = game["cellsNumbers"]
    return [[numbers[x * 5 + y] for x in range(5)] for y in range(5)], game["score"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    data = os.path.join(args.work, "data")

    # 1. First start in a 2:3 window.
    w = Window(args.program, args.work, "first", (400, 600), data, 5)
    cell = board(480.0)
    w.wait_for_picture("menu-2x3", lambda rows: near(w.colour_at(rows, 100, 268), (30, 137, 254), 60),
                       "the menu's new-game button is not where it should be")
    w.wait_for_message("hideBanner", "the menu should hide the banner")
    w.click(160, 268)  # New Game: the first time, the tutorial

    def face(rows, x, y):  # on the tile's face, clear of the number
        cx, cy = cell(x, y)
        return w.colour_at(rows, cx, cy - 15)
    # Only the 3 x 2 window is drawn: a 1 at (1, 1), nothing at (0, 0).
    w.wait_for_picture("tutorial-2x3", lambda rows: near(face(rows, 1, 1), TILE_COLOURS[1]) and
                       not near(face(rows, 0, 0), TILE_COLOURS[1]), "no tutorial window on the board")
    for x, y in [(1, 1), (3, 0), (2, 0)]:  # the cells the hand shows
        w.click(*cell(x, y), pause=2.5)
    w.wait_for_message("displayBanner", "the tutorial did not hand over to a game")
    time.sleep(1.5)  # the window opens
    saved = None
    save = os.path.join(data, "savedata.json")
    for i in range(25):
        w.click(*cell(i % 5, i // 5))
        end = time.time() + 3.0  # a merge settles in well under a second of frames
        while not saved and time.time() < end:
            saved = saved_board(data) if os.path.exists(save) else None
            time.sleep(0.2)
        if saved:
            time.sleep(0.5)
            break
    if not saved:
        fail("no merge of the normal game was saved")
    numbers, score = saved
    if score <= 0:
        fail("the saved game has no score")
    w.shot("board-2x3")
    before = len(w.messages())
    w.key("Escape")
    if w.names()[before:] != ["backButtonReceiver"] or w.process.poll() is not None:
        fail("the back key during play should only be logged: %s" % w.names()[before:])
    w.close()

    # 2. The next start, in a 9:16 window: the game resumes as saved.
    w = Window(args.program, args.work, "second", (405, 720), data, 6)
    w.wait_for_message("displayBanner", "a resumed game shows the banner")
    names = w.names()
    if names[:4] != ["trackEvent", "loadInterstitial", "didInitReceiver", "displayBanner"]:
        fail("a resumed game starts with the wrong messages: %s" % names)
    cell = board(720.0 * 320.0 / 405.0)
    rows = w.wait_for_picture("board-9x16", lambda rows: near(face(rows, 0, 0), TILE_COLOURS[numbers[0][0]]),
                              "the resumed board is not drawn")
    for y in range(5):
        for x in range(5):
            cx, cy = cell(x, y)
            colour = w.colour_at(rows, cx, cy - 15)  # on the tile's face, clear of the number
            expected = TILE_COLOURS.get(numbers[y][x])
            if expected and not near(colour, expected):
                fail("cell (%d, %d) should show a %d: %s" % (x, y, numbers[y][x], colour))
    w.close()

    # 3. Escape on the menu closes the program.
    w = Window(args.program, args.work, "third", (400, 600), os.path.join(args.work, "fresh"), 7)
    w.wait_for_message("hideBanner", "the menu should hide the banner")
    w.key("Escape")
    try:
        code = w.process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        fail("Escape on the menu did not close the program")
    if code != 0 or w.names()[-1] != "backButtonReceiver":
        fail("closing from the menu: exit %d, messages %s" % (code, w.names()))
    print("played: score %d, screenshots in %s" % (score, args.work))


if __name__ == "__main__":
    main()
