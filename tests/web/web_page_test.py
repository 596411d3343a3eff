#!/usr/bin/env python3
"""The web test: the built page (make web) served on 127.0.0.1 and played in headless Chromium.

It runs a table of steps (open, wait for a console line, look at a screenshot, tap, reload...),
prints one line per step and the page's figures (size, time to first frame), and keeps every
screenshot in --out. Exit status 0 when every step passed, 1 when one failed, 77 (skipped) when
the page or Chromium is missing.
"""
import argparse
import base64
import functools
import gzip
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import serve  # noqa: E402  (web/serve.py, the page's own server)
import steps  # noqa: E402
from browser import Browser, Picture  # noqa: E402
from steps import PAGE_FILES, SKIP, StepFailed  # noqa: E402,F401  (the other tests take them from here too)
WINDOW = (405, 720)  # a 9:16 phone, as the desktop window
DESIGN_WIDTH = 320.0
START_UP_LINE = 'numora native <- {"calling_method_name":"didInitReceiver"}'

# The tile palette, numbers 1 to 11, as the game tints its tiles.
TILE_COLOURS = [(193, 246, 255), (255, 215, 207), (200, 252, 189), (239, 187, 254), (255, 250, 193),
                (151, 255, 223), (255, 196, 147), (215, 255, 110), (255, 163, 197), (255, 253, 105),
                (30, 137, 254)]


class Screen:
    """Game points to screenshot pixels: 320 points across, y up from the bottom (fixed width)."""

    def __init__(self, picture, canvas_left=0, canvas_width=None, canvas_bottom=0):
        self.picture = picture
        self.left = canvas_left
        self.bottom = canvas_bottom  # a band below the game (a window taller than the game's shape)
        self.width = canvas_width or picture.width
        self.scale = self.width / DESIGN_WIDTH
        self.visible_height = (picture.height - 2 * canvas_bottom) / self.scale

    def pixel_of(self, x, y):
        return self.left + x * self.scale, self.picture.height - self.bottom - y * self.scale

    def colour_at(self, x, y):
        return self.picture.pixel(*self.pixel_of(x, y))

    def samples(self, x0, y0, x1, y1, step=2.0):
        """Colours every `step` points over a rectangle of points."""
        y = y0
        while y <= y1:
            x = x0
            while x <= x1:
                yield self.colour_at(x, y)
                x += step
            y += step / 2


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def is_background(colour):
    # The game's light grey gradient (215 to 247).
    return min(colour) >= 205 and max(colour) - min(colour) <= 10


class Run:
    """What the steps share: the browser, the server, the page's address and the figures."""

    def __init__(self, browser, base_url, out_dir):
        self.browser = browser
        self.base_url = base_url
        self.out_dir = out_dir
        self.figures = {}
        self.screen = None
        self.opened_at = None

    def canvas(self):
        return self.browser.evaluate(
            "(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
            " return {width: c.width, height: c.height, left: r.left, shownWidth: r.width,"
            " shownHeight: r.height}; })()")

    def take_screen(self, name):
        png = self.browser.screenshot()
        with open(os.path.join(self.out_dir, name + ".png"), "wb") as f:
            f.write(png)
        canvas = self.canvas()
        left, width = column_of(canvas)
        self.screen = Screen(Picture(png), left, width)
        self.screen.run = self
        return self.screen


def column_of(canvas):
    """Where the game is on the canvas: all of it, or a centred 2:3 column of its height when the
    canvas is wider (the engine's one placement rule)."""
    width, height = canvas["shownWidth"], canvas["shownHeight"]
    if width * 480 > height * 320:
        column = height * 320 / 480
        return canvas["left"] + (width - column) / 2, column
    return canvas["left"], width


# [SECTION] Steps

def open_page(run, query="", timeout=60):
    run.opened_at = time.monotonic()
    run.browser.navigate(f"{run.base_url}index.html{query}")


def expect_console(run, text, timeout=60):
    run.browser.wait_console(text, timeout)


def first_frame(run, timeout=60):
    line = run.browser.wait_console("numora: first frame after", timeout)
    # One figure per load, the page's own clock from its start; the first load is the cold one.
    value = line.split("after", 1)[1].strip()
    key = "time to first frame, per load"
    run.figures[key] = (run.figures[key] + ", " if key in run.figures else "") + value
    # The input flows once the scores service answered (or the page found it has none).
    run.browser.wait_console("numora: ready after", timeout)


def canvas_fills(run, width, height):
    canvas = run.canvas()
    got = (canvas["width"], canvas["height"], round(canvas["shownWidth"]), round(canvas["shownHeight"]))
    if got != (width, height, width, height):
        raise StepFailed(f"canvas {got[0]}x{got[1]} shown {got[2]}x{got[3]}, wanted {width}x{height}")


def screenshot(run, name, checks, timeout=8):
    """Takes the screen and checks it; on a busy machine the fades and falls that the waits before
    allow for may still be running, so a failing picture is taken again until the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        screen = run.take_screen(name)
        try:
            for check in checks:
                check(screen)
            return
        except StepFailed:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.3)


def find_image(run, image):
    """Where the game draws a sprite of this image file now, as (x, y) of its centre in points."""
    return steps.image_point(run.browser, image)


def tap(run, at, device, expect, count=None, settle=0.5, timeout=10):
    """Taps with the mouse or a finger at a point of the game (points), or at the centre of what is
    drawn from an image file (at="button_new_game.png"), and waits for a console line; with count,
    exactly that many such lines must come (no touch counted twice)."""
    if run.screen is None:
        run.take_screen("before-tap")
    if isinstance(at, str):
        at = find_image(run, at)
    x, y = run.screen.pixel_of(*at)
    run.browser.mark()
    (run.browser.mouse_tap if device == "mouse" else run.browser.touch_tap)(x, y)
    run.browser.wait_console(expect, timeout)
    if count is not None:
        time.sleep(settle)
        got = sum(expect in line for line in run.browser.console_lines())
        if got != count:
            raise StepFailed(f"{got} console lines with \"{expect}\" after one tap, wanted {count}")


def press(run, key, code, key_code, expect, timeout=10):
    """Presses and releases a key; the game's input must hear it, and the page must stay (a
    browser's Backspace once meant going back)."""
    url = run.browser.evaluate("location.href")
    run.browser.mark()
    run.browser.key(key, code, key_code)
    run.browser.wait_console(expect, timeout)
    if run.browser.evaluate("location.href") != url:
        raise StepFailed(f"{key} left the page")


def expect_js(run, expression, equals, timeout=5):
    deadline = time.monotonic() + timeout
    while True:
        value = run.browser.evaluate(expression)
        if value == equals:
            return
        if time.monotonic() > deadline:
            raise StepFailed(f"{expression} is {value!r}, wanted {equals!r}")
        time.sleep(0.1)


def store_setting(run, key, value, timeout=10):
    """Writes a setting through the game's own store (flushed to its file), then waits until the
    page saved its data folder to the browser's storage."""
    before = run.browser.evaluate("Module.numoraStorage.saves")
    ok = run.browser.evaluate(
        f"Module.ccall('numora_web_debug_set_setting', 'number', ['string', 'string'], [{key!r}, {value!r}])")
    if ok != 1:
        raise StepFailed("the settings store did not flush")
    expect_js(run, f"Module.numoraStorage.saves > {before} && !Module.numoraStorage.saving", True, timeout)


def capture(run, path, checks, timeout=10, bottom_band=0):
    """The engine's own screen capture (PNG encoded inside the frame: no threads in the page),
    read back from the page's file system and looked at."""
    run.browser.mark()
    run.browser.evaluate(f"Module.ccall('numora_web_debug_capture', null, ['string'], [{path!r}])")
    line = run.browser.wait_console("numora: capture ", timeout)
    if "written" not in line:
        raise StepFailed(line)
    encoded = run.browser.evaluate(
        f"(() => {{ const bytes = Module.FS.readFile({path!r}); let s = '';"
        " for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]); return btoa(s); })()")
    png = base64.b64decode(encoded)
    with open(os.path.join(run.out_dir, "engine-capture.png"), "wb") as f:
        f.write(png)
    screen = Screen(Picture(png), canvas_bottom=bottom_band)
    screen.run = run
    for check in checks:
        check(screen)


def wait_for_image(run, image, settle=0.6, timeout=10):
    """Waits until something drawn from this image shows, then lets its fade-in finish."""
    steps.wait_until(lambda: steps.image_box(run.browser, image), timeout, f"something drawn from {image} showing")
    time.sleep(settle)


def wait_saved(run, timeout=10):
    """Every file the game wrote so far is in the browser's storage."""
    expect_js(run, "Module.numoraStorage.saves > 0 && !Module.numoraStorage.saving && "
                   "!Module.numoraStorage.again", True, timeout)


def stored_settings_hold(run, expected):
    """The settings file, as the reloaded page read it from the browser's storage."""
    text = run.browser.evaluate(
        "(() => { try { return Module.FS.readFile('/numora-data/settings.json', {encoding: 'utf8'}); }"
        " catch (e) { return ''; } })()")
    if not text:
        raise StepFailed("no settings file in the data folder after the reload")
    stored = json.loads(text)
    for key, value in expected.items():
        if stored.get(key) != value:
            raise StepFailed(f"stored {key} is {stored.get(key)!r}, wanted {value!r} (file: {text.strip()})")


def board_numbers(run, timeout=8):
    """The board as drawn: {(x, y) of each tile in points: its number by the palette}. Tiles still
    falling or fading in read as None; on a busy machine they may still be, so the board is read
    again until every tile reads or the timeout passes."""
    deadline = time.monotonic() + timeout
    while True:
        boxes = json.loads(run.browser.evaluate(
            "Module.ccall('numora_web_debug_find_images', 'string', ['string'], ['tile_rounded.png'])"))
        screen = run.take_screen("board")
        board = {}
        for box in boxes:
            # Beside the number, on the tile's face.
            colour = screen.colour_at(box["x"] - box["width"] * 0.3, box["y"])
            number = next((i + 1 for i, tile in enumerate(TILE_COLOURS) if near(colour, tile, 8)), None)
            board[(round(box["x"]), round(box["y"]))] = number
        if (boxes and None not in board.values()) or time.monotonic() > deadline:
            return board, boxes
        time.sleep(0.3)


def merge_a_group(run, timeout=10):
    """Taps a tile with an equal neighbour (a group merges into it), then waits for the saved game
    to be written and saved to the browser's storage."""
    board, boxes = board_numbers(run)
    target = None
    for a in boxes:
        for b in boxes:
            close = abs(a["x"] - b["x"]) + abs(a["y"] - b["y"]) < a["width"] * 1.3 and a is not b
            na, nb = board[(round(a["x"]), round(a["y"]))], board[(round(b["x"]), round(b["y"]))]
            if close and na is not None and na == nb:
                target = a
                break
        if target:
            break
    if not target:
        raise StepFailed(f"no two equal tiles side by side on {board}")
    read_save = ("(() => { try { return Module.FS.readFile('/numora-data/savedata.json', {encoding: 'utf8'}); }"
                 " catch (e) { return ''; } })()")
    before = run.browser.evaluate(read_save)
    x, y = run.screen.pixel_of(target["x"], target["y"])
    run.browser.touch_tap(x, y)
    expect_js(run, f"{read_save} !== {json.dumps(before)}", True, timeout)
    time.sleep(1.0)  # the board settles; the frame after the save sends it to IndexedDB
    wait_saved(run)
    run.saved_board, _ = board_numbers(run)
    if run.saved_board == board:
        raise StepFailed("the board did not change after the merge")


def board_restored(run, timeout=8):
    """The board drawn once its tiles came in equals the one drawn when the game was saved."""
    deadline = time.monotonic() + timeout
    while True:
        board, _ = board_numbers(run)
        if board == run.saved_board:
            return
        if time.monotonic() > deadline:
            raise StepFailed(f"restored board {board} differs from the saved one {run.saved_board}")
        time.sleep(0.3)


def expect_setting(run, key, value):
    got = run.browser.evaluate(f"Module.ccall('numora_web_debug_get_setting', 'string', ['string'], [{key!r}])")
    if got != value:
        raise StepFailed(f"setting {key} is {got!r} after the reload, wanted {value!r}")


# A host page's hook, as a page embedding the game would set it before the game starts: it keeps
# every message and answers the start-up message with a banner height.
HOST_HOOK = """
window.numoraHostMessages = [];
window.numoraNative = {
  receive: function (json, reply) {
    window.numoraHostMessages.push(json);
    if (JSON.parse(json).calling_method_name === 'didInitReceiver')
      reply(JSON.stringify({calling_method_name: 'bannerLoadCallback', calling_method_params: {h: 50}}));
  }
};
"""


def set_host_hook(run):
    run.browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_HOOK})


def reload_page(run):
    run.opened_at = time.monotonic()
    run.screen = None
    run.browser.reload()


def window_size(run, width, height):
    run.browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def no_page_errors(run):
    errors = run.browser.exceptions()
    if errors:
        raise StepFailed("uncaught exceptions: " + "; ".join(
            e.get("exception", {}).get("description", e.get("text", "?")) for e in errors))


# [SECTION] Damaged files in the browser's storage

# Files a player's storage may come to hold (a bad write, a meddling extension): each must leave
# the page starting on its menu, as the native program does.
DEEP_SETTINGS = "[" * 5000 + "]" * 5000
DEEP_SAVED_GAME = "[" * 100000


def put_in_storage(run, files, remove=(), timeout=10):
    """Writes these files into the page's data folder and saves it to the browser's storage."""
    script = ["(async () => { const d = '/numora-data/';"]
    for name, text in files.items():
        script.append(f"Module.FS.writeFile(d + {json.dumps(name)}, {json.dumps(text)});")
    for name in remove:
        script.append(f"try {{ Module.FS.unlink(d + {json.dumps(name)}); }} catch (e) {{}}")
    script.append("Module.numoraStorage.save(); await Module.numoraStorage.idle(); return true; })()")
    if run.browser.evaluate(" ".join(script), timeout=timeout) is not True:
        raise StepFailed("the files did not reach the browser's storage")


def storage_still_holds(run, text):
    """The reloaded page read the damaged file: it is still in the data folder, as it was or kept
    aside under another name."""
    found = run.browser.evaluate(
        "(() => { const d = '/numora-data/'; return Module.FS.readdir(d).filter(n => {"
        " try { return Module.FS.readFile(d + n, {encoding: 'utf8'}) === " + json.dumps(text) + "; }"
        " catch (e) { return false; } }); })()")
    if not found:
        raise StepFailed("the damaged file is gone from the data folder: was it ever read?")


def damaged_storage_steps():
    starts_on_the_menu = [
        ("the game starts", first_frame, dict(timeout=30)),
        ("on its menu", expect_console, dict(
            text='numora native <- {"calling_method_name":"hideBanner"}', timeout=10)),
        ("the menu is drawn", screenshot, dict(
            name="menu-after-damaged-storage", checks=[image_drawn("button_new_game.png")])),
    ]
    return [
        ("a settings file nested 5000 deep in the browser's storage (no saved game)", put_in_storage, dict(
            files={"settings.json": DEEP_SETTINGS}, remove=["savedata.json"])),
        ("reload with it", reload_page, {}),
        *starts_on_the_menu,
        ("the deep settings file was read and kept", storage_still_holds, dict(text=DEEP_SETTINGS)),
        ("a saved game of 100 000 '[' in the browser's storage", put_in_storage, dict(
            files={"savedata.json": DEEP_SAVED_GAME})),
        ("reload with that", reload_page, {}),
        *starts_on_the_menu,
        ("the damaged saved game was read and kept", storage_still_holds, dict(text=DEEP_SAVED_GAME)),
    ]


# [SECTION] Checks on a screenshot

def background_at(*points):
    def check(screen):
        for p in points:
            colour = screen.colour_at(*p)
            if not is_background(colour):
                raise StepFailed(f"background expected at {p}, found {colour}")
    return check


def drawn_in(name, x0, y0, x1, y1, at_least=0.05):
    """Something other than the background covers at least that share of the rectangle."""
    def check(screen):
        colours = list(screen.samples(x0, y0, x1, y1))
        share = sum(not is_background(c) for c in colours) / max(1, len(colours))
        if share < at_least:
            raise StepFailed(f"{name}: only {share:.0%} of ({x0},{y0})-({x1},{y1}) is drawn")
    return check


def tile_colour_hits(screen, x0, y0, x1, y1):
    hits = [0] * len(TILE_COLOURS)
    for colour in screen.samples(x0, y0, x1, y1, step=1.5):
        for i, tile in enumerate(TILE_COLOURS):
            if near(colour, tile, 6):
                hits[i] += 1
    return hits


def only_tiles_of(number, x0, y0, x1, y1):
    """The rectangle shows tiles of this number and of no other."""
    def check(screen):
        hits = tile_colour_hits(screen, x0, y0, x1, y1)
        if hits[number - 1] < 200:
            raise StepFailed(f"no tiles of {number} (hits {hits})")
        others = [n + 1 for n, h in enumerate(hits) if h >= 10 and n != number - 1]
        if others:
            raise StepFailed(f"tiles of {others} show beside those of {number} (hits {hits})")
    return check


def tile_colours_in(x0, y0, x1, y1, at_least):
    """At least that many different tile colours of the palette show in the rectangle."""
    def check(screen):
        hits = tile_colour_hits(screen, x0, y0, x1, y1)
        found = sum(h >= 10 for h in hits)
        if found < at_least:
            raise StepFailed(f"{found} tile colours on the board, wanted {at_least} (hits {hits})")
    return check


def image_drawn(image, at_least=0.3):
    """Something drawn from this image file shows, and its box on screen is drawn."""
    def check(screen):
        found = screen.run.browser.evaluate(
            f"Module.ccall('numora_web_debug_find_image', 'string', ['string'], [{image!r}])")
        if not found:
            raise StepFailed(f"nothing drawn from {image} shows")
        box = json.loads(found)
        w, h = box["width"] * 0.8, box["height"] * 0.8
        drawn_in(image, box["x"] - w / 2, box["y"] - h / 2, box["x"] + w / 2, box["y"] + h / 2, at_least)(screen)
    return check


def image_gone(image):
    def check(screen):
        if screen.run.browser.evaluate(
                f"Module.ccall('numora_web_debug_find_image', 'string', ['string'], [{image!r}])"):
            raise StepFailed(f"{image} still shows")
    return check


def background_beside_the_column(screen):
    if screen.left < 10:
        raise StepFailed(f"the game starts at x={screen.left}: no side in a wide window")
    for y in (0.1, 0.5, 0.8):
        colour = screen.picture.pixel(screen.left / 2, screen.picture.height * y)
        if not is_background(colour):
            raise StepFailed(f"beside the game the page is {colour}, wanted the background's grey")


# [SECTION] The table

# [SECTION] The pictures, decoded by the browser

def density_of_window():
    """The copies this window's pixel ratio of 1 loads: the page's rule (index.html, densityFor)."""
    zoom = min(WINDOW[0] / 320, WINDOW[1] / 480) / 5
    return next((name for name, z in (("x0.25", 0.25), ("x0.35", 0.35), ("half", 0.5), ("x0.7", 0.7))
                 if z >= zoom * 0.95), "x1")


def pack_index(page_dir, name):
    with open(os.path.join(page_dir, name), "rb") as f:
        length = int.from_bytes(f.read(4), "little")
        return json.loads(f.read(length))


def first_frame_took_its_own_pictures(run, page_dir):
    """The first frame drew only pictures of the first pack (the second comes after it), the
    pixels the page's decoding gave, and among them the font page and the title."""
    first = pack_index(page_dir, f"numora-{density_of_window()}.pack")
    ours = {entry["path"] for entry in first["pictures"]}
    took = run.browser.evaluate("window.numoraPicturesAtFirstFrame || null")
    if not took:
        raise StepFailed(f"the first frame took no picture from the page: {took}")
    strays = [path for path in took if path not in ours]
    if strays:
        raise StepFailed(f"the first frame took pictures of the second pack: {strays}")
    for name in ("Helvetica_Neue_Bold.png", "title.png"):
        if not any(path.endswith("/" + name) for path in took):
            raise StepFailed(f"the first frame did not take {name} from the page: {took}")
    lines = [line for line in run.browser.console_lines(since_mark=False)
             if "cannot load image" in line or "libpng error" in line]
    if lines:
        raise StepFailed(f"the game read a picture itself: {lines[:3]}")


PIXELS_JS = """(async () => {
  const pixels = %s;
  if (!pixels) return null;
  let text = '';
  for (let i = 0; i < pixels.length; i += 32768) text += String.fromCharCode.apply(null, pixels.subarray(i, i + 32768));
  return btoa(text);
})()"""


def pixels_differ(got, picture):
    """How the page's RGBA pixels differ from a decoded PNG's, as seen: the mean difference of a
    channel (colour weighted by its opacity: under a transparent pixel it shows nowhere), the share
    of pixels off by more than 24 levels in some channel, the mean colour difference where both
    are partly transparent (premultiplied colour would show there), and the share of fully
    transparent pixels whose colour differs (the filtering at the edges mixes it in)."""
    total = far = edge = edge_count = hidden = 0
    channels = picture.channels
    for y in range(picture.height):
        row = picture.rows[y]
        for x in range(picture.width):
            at, want = (y * picture.width + x) * 4, row[x * channels:x * channels + channels]
            alpha = want[3] if channels == 4 else 255
            have = got[at:at + 4]
            seen = max(alpha, have[3]) / 255
            d = [abs(have[c] - want[c]) * seen for c in range(3)] + [abs(have[3] - alpha)]
            total += sum(d)
            far += max(d) > 24
            if alpha == 0 and have[3] == 0 and tuple(have[:3]) != tuple(want[:3]):
                hidden += 1
            if 16 < alpha < 240 and 16 < have[3] < 240:
                edge += sum(d[:3]) / 3
                edge_count += 1
    n = picture.width * picture.height
    return total / (4 * n), far / n, edge / edge_count if edge_count else 0.0, hidden / n


def pictures_are_the_files(run, assets_dir):
    """The pixels the page hands the game are the built pictures', within what the smaller forms on
    the wire change (pngquant's palette, WebP's near-lossless ramps): in RGBA order, straight alpha,
    the right size; decoded ahead (the start's way) and through an image element (later)."""
    density = density_of_window()
    for name in ("title.png", "button_new_game.png", "Helvetica_Neue_Bold.png", "dialog_win.png",
                 "tutorial_step1.png"):
        path = f"/assets/{density}/{name}"
        with open(os.path.join(assets_dir, density, name), "rb") as f:
            picture = Picture(f.read())
        for way, expression in (("decoded ahead", f"await numoraDebugPictureAhead({path!r})"),
                                ("read back", f"numoraDebugPicture({path!r})")):
            encoded = run.browser.evaluate(PIXELS_JS % expression, timeout=60)
            if encoded is None and way == "decoded ahead":
                continue  # a browser without ImageDecoder: the start reads bitmaps back instead
            if encoded is None:
                raise StepFailed(f"the page has no pixels for {path}")
            got = base64.b64decode(encoded)
            if len(got) != picture.width * picture.height * 4:
                raise StepFailed(f"{path} {way}: {len(got)} bytes for {picture.width} x {picture.height}")
            mean, far, edge, hidden = pixels_differ(got, picture)
            run.figures[f"{name} {way}, off the built picture"] = (
                f"{mean:.2f} levels a channel, {far * 100:.2f} % of pixels by more than 24, edges {edge:.1f}, "
                f"{hidden * 100:.2f} % of the clear pixels")
            if mean > 1.5 or far > 0.005 or edge > 6 or hidden > 0.001:
                raise StepFailed(f"{path} {way} is not the built picture: mean {mean:.2f} levels a channel, "
                                 f"{far * 100:.2f} % off by more than 24, colour {edge:.1f} off at soft edges, "
                                 f"{hidden * 100:.2f} % of the clear pixels another colour")


def game_steps(visible_height, page_dir, assets_dir):
    """A first launch on a fresh browser profile, a new game, the stored settings after a reload,
    a host page's hook and a wide window. The title's letters are tiles of the palette; the menu's
    buttons are found where the game draws them; the tutorial by its first picture and board (a
    window of tiles of 1)."""
    title = (15, visible_height - 115, 305, visible_height - 60)
    board = (20, visible_height / 2 - 130, 300, visible_height / 2 + 110)
    start_up = [
        ("the start-up message is on the console", expect_console, dict(text=START_UP_LINE)),
        ("the menu tells the native side it shows (no banner)", expect_console, dict(
            text='numora native <- {"calling_method_name":"hideBanner"}')),
        ("the first frame is drawn", first_frame, {}),
    ]
    return [
        ("open the page in a 9:16 window", open_page, dict(query="?verbose&seed=11")),
        *start_up,
        ("the canvas fills the window", canvas_fills, dict(width=WINDOW[0], height=WINDOW[1])),
        ("the first frame drew the first pack's pictures, decoded by the page", first_frame_took_its_own_pictures,
         dict(page_dir=page_dir)),
        ("the pictures the page decodes are the built ones", pictures_are_the_files, dict(assets_dir=assets_dir)),
        ("the menu is visible: title, new game, how to play", screenshot, dict(
            name="menu", checks=[
                background_at((8, visible_height / 2), (160, visible_height - 8)),
                tile_colours_in(*title, at_least=4),
                image_drawn("button_new_game.png"), image_drawn("button_how_to_play.png")])),
        ("the engine's capture of a frame shows the menu too", capture, dict(
            path="/tmp/capture.png", checks=[tile_colours_in(*title, at_least=4),
                                             image_drawn("button_new_game.png")])),
        ("no sound before the first gesture", expect_js, dict(
            expression="Module.SDL2.audioContext.state", equals="suspended")),
        ("a finger on the new-game button, where it is drawn, plays its click once", tap, dict(
            at="button_new_game.png", device="touch", expect='playing "fx_click.wav"', count=1)),
        ("sound runs after that first gesture", expect_js, dict(
            expression="Module.SDL2.audioContext.state", equals="running")),
        ("the first new game opens the tutorial", wait_for_image, dict(image="tutorial_1_title.png")),
        ("the tutorial's first step: its picture, a window of tiles of 1 only, no menu", screenshot, dict(
            name="tutorial", checks=[image_gone("button_new_game.png"), image_gone("numora.png"),
                                     image_drawn("tutorial_1_title.png", at_least=0.1),
                                     image_drawn("tutorial_step1.png"), image_gone("tutorial_step2.png"),
                                     only_tiles_of(1, *board)])),
        ("Escape is the back key: the game tells the native side", press, dict(
            key="Escape", code="Escape", key_code=27,
            expect='numora native <- {"calling_method_name":"backButtonReceiver"}')),
        ("Backspace too", press, dict(
            key="Backspace", code="Backspace", key_code=8,
            expect='numora native <- {"calling_method_name":"backButtonReceiver"}')),
        ("the game's own settings are saved to the browser's storage", wait_saved, {}),
        ("a setting written through the test hook is saved", store_setting, dict(
            key="webTestSetting", value="kept-1")),
        ("reload the page", reload_page, {}),
        *start_up,
        ("the stored settings are kept: the tutorial was seen", stored_settings_hold, dict(
            expected={"qv_tutorialAlreadyShown": True, "webTestSetting": "kept-1"})),
        ("the kept setting reads back through the game's store", expect_setting, dict(
            key="webTestSetting", value="kept-1")),
        ("a click on new game after the reload", tap, dict(
            at="button_new_game.png", device="mouse", expect='playing "fx_click.wav"')),
        ("goes straight to a game (the tutorial was seen)", wait_for_image, dict(image="numora.png")),
        ("a game, not the tutorial: title, score, best and a board of many numbers", screenshot, dict(
            name="game", checks=[image_gone("button_new_game.png"), image_drawn("numora.png", at_least=0.15),
                                 image_drawn("score.png"), image_drawn("best.png"),
                                 tile_colours_in(*board, at_least=3)])),
        ("a merge in that game is saved", merge_a_group, {}),
        ("reload in the middle of the game", reload_page, {}),
        ("the game starts again", first_frame, {}),
        ("the game in progress comes back, not the menu", wait_for_image, dict(image="numora.png")),
        ("with the board it had", board_restored, {}),
        ("a host page sets its native hook", set_host_hook, {}),
        ("reload with the hook", reload_page, {}),
        ("the hook's reply reaches the game's callback", expect_console, dict(
            text="[QuorelFWHelper] bannerLoadCallback")),
        ("the hook got the start-up message", expect_js, dict(
            expression="""window.numoraHostMessages.includes('{"calling_method_name":"didInitReceiver"}')""",
            equals=True)),
        ("the console still shows it", expect_console, dict(text=START_UP_LINE)),
        # Before the next reload: that load's first frame may come after the hook's reply, and a
        # line of it seen after the reload would pass for the new page's.
        ("the game with the hook draws its first frame", first_frame, {}),
        ("a wide window", window_size, dict(width=1280, height=720)),
        ("reload in the wide window", reload_page, {}),
        ("the game starts in the wide window", first_frame, {}),
        ("the canvas fills the wide window", canvas_fills, dict(width=1280, height=720)),
        ("the wide page shows the game in a centred 2:3 column", screenshot, dict(
            name="wide-window", checks=[background_beside_the_column,
                                        image_drawn("numora.png", at_least=0.15)])),
        *damaged_storage_steps(),
        ("no uncaught exception on the page", no_page_errors, {}),
    ]


def page_figures(page_dir):
    # What a start fetches: the code, the common files and this window's pack of pictures (the
    # test's window at a pixel ratio of 1); raw and gzipped, as a server sends them.
    zoom = min(WINDOW[0] / 320, WINDOW[1] / 480) / 5
    density = next((name for name, z in (("x0.25", 0.25), ("x0.35", 0.35), ("half", 0.5), ("x0.7", 0.7))
                    if z >= zoom * 0.95), "x1")
    names = ("numora.wasm", "numora.js", "numora.data", f"numora-{density}.pack")
    sizes, zipped = {}, {}
    for name in names:
        with open(os.path.join(page_dir, name), "rb") as f:
            data = f.read()
        sizes[name], zipped[name] = len(data), len(gzip.compress(data, 9))
    text = ", ".join(f"{n} {sizes[n] / 1024:.0f} KiB ({zipped[n] / 1024:.0f} gzipped)" for n in names)
    return {"page size (wasm + js + data + pictures)":
            f"{sum(sizes.values()) / 1048576:.2f} MiB, {sum(zipped.values()) / 1048576:.2f} MiB gzipped ({text})"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page-dir", required=True, help="the built page (build-web/game/web)")
    parser.add_argument("--out", default="web-test-out", help="where the screenshots go")
    parser.add_argument("--assets-dir", required=True, help="the native build's assets, the page's pictures' source")
    parser.add_argument("--chromium", default=None)
    args = parser.parse_args()

    chromium = steps.page_and_chromium(args.page_dir, args.chromium)
    if not chromium:
        return SKIP
    os.makedirs(args.out, exist_ok=True)

    server = serve.start(args.page_dir)
    browser = Browser(chromium, *WINDOW)
    run = Run(browser, f"http://127.0.0.1:{server.server_address[1]}/", args.out)
    visible_height = DESIGN_WIDTH * WINDOW[1] / WINDOW[0]
    table = game_steps(visible_height, args.page_dir, args.assets_dir)
    try:
        failed = steps.run_steps([(what, functools.partial(action, run, **params)) for what, action, params in table],
                                 lambda: browser)
    finally:
        browser.close()
        server.shutdown()

    run.figures.update(page_figures(args.page_dir))
    for name, value in run.figures.items():
        print(f"figure: {name}: {value}")
    print(f"screenshots in {os.path.abspath(args.out)}")
    return steps.verdict("web test", failed, len(table))


if __name__ == "__main__":
    sys.exit(main())
