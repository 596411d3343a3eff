#!/usr/bin/env python3
"""The page's shell in headless Chromium: two tabs on one game, a release just before the tab is
hidden, presses without a move, the keys the page leaves to the browser, the drawing buffer after
a rotation, the console's levels, and loading on a slow network or with something missing.

Steps as in web_page_test.py (whose helpers it uses): one line per step, exit status 0 when every
step passed, 1 when one failed, 77 (skipped) when the page or Chromium is missing.
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import steps as shared  # noqa: E402
import web_page_test as page  # noqa: E402
from web_page_test import StepFailed, serve  # noqa: E402
from browser import Browser, console_text  # noqa: E402

WINDOW = page.WINDOW
READ_SETTINGS = ("(() => { try { return JSON.parse(Module.FS.readFile('/numora-data/settings.json',"
                 " {encoding: 'utf8'})); } catch (e) { return null; } })()")
# What the browser's storage holds for a file of the data folder, read straight from IndexedDB.
READ_STORED = """new Promise((resolve, reject) => {
  const open = indexedDB.open('/numora-data');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/numora-data/%s');
    get.onsuccess = () => { open.result.close();
      resolve(get.result && get.result.contents ? new TextDecoder().decode(get.result.contents) : ''); };
    get.onerror = () => reject(get.error);
  };
})"""


def check(condition, message):
    if not condition:
        raise StepFailed(message)


def wait_until(what, probe, timeout=10, interval=0.1):
    return shared.wait_until(probe, timeout, what, interval)


def stored_json(browser, name):
    text = browser.evaluate(READ_STORED % name)
    return json.loads(text) if text else None


def best_of(settings):
    return int((settings or {}).get("qv_bestScore", 0))


def panel_text(browser):
    return browser.evaluate("document.getElementById('panel').style.display === 'block' ? "
                            "document.getElementById('panel-text').textContent : ''")


def click_panel_button(browser):
    """A real click on the panel's button, where the page draws it."""
    box = browser.evaluate("(() => { const r = document.getElementById('panel-button').getBoundingClientRect();"
                           " return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()")
    browser.mouse_tap(box["x"], box["y"])


def play_a_game(run):
    """From the menu (tutorial already seen) into a game."""
    page.wait_for_image(run, "button_new_game.png")
    page.tap(run, "button_new_game.png", "mouse", 'playing "fx_click.wav"')
    page.wait_for_image(run, "numora.png")


# [SECTION] One tab: input, keys, console, the buffer

def console_types(browser, needle):
    with browser._lock:
        events = list(browser.events)
    return [p.get("type") for m, p in events
            if m == "Runtime.consoleAPICalled" and needle in (console_text(m, p) or "")]


def step_levels(run):
    """With ?verbose the engine's log lines are debug, not warnings."""
    types = console_types(run.browser, "[main] native start")
    check(types == ["debug"], f"the engine's log line came at {types}, wanted ['debug']")
    with run.browser._lock:
        events = list(run.browser.events)
    warned = [console_text(m, p) for m, p in events
              if m == "Runtime.consoleAPICalled" and p.get("type") == "warning"
              and (console_text(m, p) or "").startswith("[")]
    check(not warned, f"log lines at warning level: {warned[:3]}")


def step_press_without_move(run):
    """The mouse rests on an empty spot; a press and release on the button with no move between
    lands on the button."""
    page.wait_for_image(run, "button_new_game.png")
    screen = run.take_screen("press-without-move")
    rest_x, rest_y = screen.pixel_of(10, 10)
    run.browser.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": rest_x, "y": rest_y})
    time.sleep(0.3)
    x, y = screen.pixel_of(*page.find_image(run, "button_new_game.png"))
    run.browser.mark()
    for kind in ("mousePressed", "mouseReleased"):
        run.browser.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                      "buttons": 1 if kind == "mousePressed" else 0,
                                                      "clickCount": 1})
    run.browser.wait_console('playing "fx_click.wav"', 10)


KEY_WATCH = """window.numoraKeys = [];
window.addEventListener('keydown', e => setTimeout(() => window.numoraKeys.push([e.key, e.defaultPrevented])));"""


def step_keys(run):
    """F5, the arrows and Tab keep their default; Escape and Backspace are the game's (blocked
    for the browser, heard by the game)."""
    run.browser.evaluate(KEY_WATCH)
    keys = [("F5", "F5", 116), ("ArrowLeft", "ArrowLeft", 37), ("ArrowDown", "ArrowDown", 40),
            ("Tab", "Tab", 9), ("a", "KeyA", 65), ("Escape", "Escape", 27), ("Backspace", "Backspace", 8)]
    run.browser.mark()
    for key, code, key_code in keys:
        # "rawKeyDown": what a key without text sends (F5 as the browser's own reload shortcut).
        run.browser.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": key, "code": code,
                                                    "windowsVirtualKeyCode": key_code})
        run.browser.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                                    "windowsVirtualKeyCode": key_code})
    run.browser.wait_console('numora native <- {"calling_method_name":"backButtonReceiver"}', 10)
    seen = wait_until("the key events", lambda: (lambda v: v if len(v) >= len(keys) else None)(
        run.browser.evaluate("window.numoraKeys")))
    prevented = {key: blocked for key, blocked in seen}
    wanted = {"F5": False, "ArrowLeft": False, "ArrowDown": False, "Tab": False, "a": False,
              "Escape": True, "Backspace": True}
    check(prevented == wanted, f"default prevented per key {prevented}, wanted {wanted}")
    # The second key's message may come a frame after the first.
    def backs():
        return sum(line.startswith("numora native <-") and "backButtonReceiver" in line
                   for line in run.browser.console_lines())
    try:
        wait_until("the second back-key message", lambda: backs() >= 2, timeout=5)
    except StepFailed:
        pass
    time.sleep(0.3)
    check(backs() == 2, f"{backs()} back-key messages for Escape and Backspace, wanted 2")


HIDE_NOW = """(() => {
  const c = document.getElementById('canvas'), t = window.numoraLastTouch;
  const touch = new Touch({identifier: t.id, target: c, clientX: t.x, clientY: t.y, pageX: t.x, pageY: t.y,
                           screenX: t.x, screenY: t.y});
  c.dispatchEvent(new TouchEvent('touchend', {touches: [], targetTouches: [], changedTouches: [touch],
                                              bubbles: true, cancelable: true}));
  // In the same task, before any frame: the tab goes out of sight.
  Object.defineProperty(document, 'hidden', {value: true, configurable: true});
  Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
  document.dispatchEvent(new Event('visibilitychange'));
})()"""
SHOW_AGAIN = """(() => {
  delete document.hidden; delete document.visibilityState;
  document.dispatchEvent(new Event('visibilitychange'));
})()"""
TOUCH_WATCH = """window.addEventListener('touchstart', e => { const t = e.changedTouches[0];
  window.numoraLastTouch = {id: t.identifier, x: t.clientX, y: t.clientY}; }, true);"""


def step_release_then_hide(run):
    """A finger down on a tile of a group, lifted, and the tab hidden in the same moment: the
    merge is kept and saved once the tab shows again."""
    board, boxes = page.board_numbers(run)
    target = None
    for a in boxes:
        for b in boxes:
            close = a is not b and abs(a["x"] - b["x"]) + abs(a["y"] - b["y"]) < a["width"] * 1.3
            na, nb = board[(round(a["x"]), round(a["y"]))], board[(round(b["x"]), round(b["y"]))]
            if close and na is not None and na == nb:
                target = a
        if target:
            break
    check(target is not None, f"no two equal tiles side by side on {board}")
    before = run.browser.evaluate(READ_STORED % "savedata.json")
    run.browser.evaluate(TOUCH_WATCH)
    x, y = run.screen.pixel_of(target["x"], target["y"])
    run.browser.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y, "id": 1}]})
    time.sleep(0.2)
    run.browser.evaluate(HIDE_NOW)
    time.sleep(1.0)
    run.browser.evaluate(SHOW_AGAIN)
    time.sleep(1.5)
    page.wait_saved(run)
    after = wait_until("the merge saved to the browser's storage", lambda: (lambda v: v if v != before else None)(
        run.browser.evaluate(READ_STORED % "savedata.json")))
    check(after, "nothing saved")
    shown_board, _ = page.board_numbers(run)
    check(shown_board != board, f"the board is unchanged after the release: {shown_board}")


def packs_fetched(run):
    """The packs of pictures this page load fetched, by name, in order."""
    return run.browser.evaluate("performance.getEntriesByType('resource').map(e => e.name.split('/').pop())"
                                ".filter(n => /[.]pack$/.test(n))")


def packs_before_first_frame(run):
    """The packs this page load asked for before its first frame was drawn."""
    # The page's own clock at the frame, not the console line's rounded ms: the second pack is
    # asked for in the same turn, within a ms of it.
    first = wait_until("the first frame", lambda: run.browser.evaluate("window.numoraFirstFrameAt || 0"))
    return run.browser.evaluate(f"performance.getEntriesByType('resource').filter(e => e.startTime < {first})"
                                ".map(e => e.name.split('/').pop()).filter(n => /[.]pack$/.test(n))")


def undecodable_lines(run):
    return sum("libpng error" in line for line in run.browser.console_lines(since_mark=False))


def step_rotate(run):
    """Started in landscape, turned to portrait on a 2x screen: the drawing buffer follows."""
    page.window_size(run, 1280, 720)
    page.reload_page(run)
    page.first_frame(run)
    page.wait_for_image(run, "numora.png", settle=2.0)  # the restored game's tiles come in
    c = run.canvas()
    check((c["width"], c["height"]) == (1280, 720), f"landscape buffer {c['width']}x{c['height']}, wanted 1280x720")
    # A start fetches the pictures of its own pixel ratio only: 720 pixels high at 1x is the game
    # at 1.5 pixels a point, 0.3 of the full pictures, so the x0.35 copies; the first screen's
    # before the first frame, the others after it.
    check(packs_before_first_frame(run) == ["numora-x0.35.pack"],
          f"before its first frame the start fetched {packs_before_first_frame(run)}")
    check(packs_fetched(run) == ["numora-x0.35.pack", "numora-x0.35-later.pack"],
          f"the start fetched {packs_fetched(run)}")
    undecoded = undecodable_lines(run)
    run.browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": 720, "height": 1280, "deviceScaleFactor": 2, "mobile": True})

    def turned():
        c = run.canvas()
        return c if c["shownWidth"] == 720 and c["shownHeight"] == 1280 and c["width"] == 1440 else None
    c = wait_until("the canvas to follow the rotation", turned, timeout=5)
    check((c["width"], c["height"]) == (round(c["shownWidth"] * 2), round(c["shownHeight"] * 2)),
          f"portrait buffer {c['width']}x{c['height']} for {c['shownWidth']}x{c['shownHeight']} shown at 2x")
    time.sleep(0.5)
    # The game draws over the whole new buffer, at its resolution: its own capture of a frame is
    # the buffer's size and shows the game's title, score and board where they belong. It is laid
    # out again for the portrait shape (320 points across, the height that follows), full width
    # and full height with no band.
    visible = 320 * c["height"] / c["width"]
    band = 0
    page.capture(run, "/tmp/rotated.png", bottom_band=band, checks=[
        lambda screen: check((screen.picture.width, screen.picture.height) == (c["width"], c["height"]),
                             f"captured {screen.picture.width}x{screen.picture.height}"),
        page.image_drawn("numora.png", at_least=0.15), page.image_drawn("score.png"),
        page.tile_colours_in(20, visible / 2 - 130, 300, visible / 2 + 110, at_least=3)])
    run.take_screen("rotated")
    # 1440 pixels across is 4.5 a point: the full pictures, fetched before the game drew at that
    # resolution (never from a picture's header alone, which the data holds in its place).
    check({"numora-x1.pack", "numora-x1-later.pack"} <= set(packs_fetched(run)),
          f"after the turn the page fetched {packs_fetched(run)}")
    check(undecodable_lines(run) == undecoded, "the game decoded a picture it did not have yet: "
          + str([line for line in run.browser.console_lines(since_mark=False) if "libpng error" in line][-3:]))
    run.browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": WINDOW[0], "height": WINDOW[1], "deviceScaleFactor": 1, "mobile": False})


# [SECTION] Two tabs

def step_two_tabs(run, base_url):
    a = run.browser
    # A plays on in its game and merges.
    page.merge_a_group(run)
    best_a = best_of(stored_json(a, "settings.json"))
    bests = [best_a]

    # B opens: told, and no game of its own.
    b = a.open_tab(*WINDOW)
    run_b = page.Run(b, base_url, run.out_dir)
    run_b.figures = {}
    try:
        b.navigate(f"{base_url}index.html?verbose&seed=12")
        b.wait_console("numora: open in another tab", 20)
        check("open in another tab" in panel_text(b), f"tab B shows {panel_text(b)!r}")
        check(not any("first frame after" in line for line in b.console_lines()), "tab B started a game")
        run_b.take_screen("second-tab-told")
        # The first tab plays on meanwhile.
        check(panel_text(a) == "", f"tab A shows {panel_text(a)!r}")

        # B takes the game over; A saves, stops and says so.
        a.mark()
        b.mark()
        b.send("Page.bringToFront")
        click_panel_button(b)
        a.wait_console("numora: the game moved to another tab", 15)
        check("moved to another tab" in panel_text(a), f"tab A shows {panel_text(a)!r}")
        run.take_screen("first-tab-moved")
        b.wait_console("numora: ready after", 20)
        page.wait_for_image(run_b, "numora.png")
        run_b.saved_board = run.saved_board
        page.board_restored(run_b)
        check(best_of(b.evaluate(READ_SETTINGS)) == best_a, "tab B's best differs from the one A saved")

        # B merges: its best is saved.
        page.merge_a_group(run_b)
        best_b = best_of(stored_json(b, "settings.json"))
        bests.append(best_b)

        # A, which lost the game, cannot write: its stale files are refused.
        a.evaluate("Module.FS.writeFile('/numora-data/settings.json', '{\"qv_bestScore\": 0}')")
        a.evaluate("Module.numoraStorage.save(), Module.numoraStorage.idle()")
        time.sleep(0.3)
        bests.append(best_of(stored_json(b, "settings.json")))
        check(bests[-1] == best_b, f"the lost tab's save landed: stored best {bests[-1]}, B's {best_b}")
        check(stored_json(b, "savedata.json") is not None, "the saved game was lost")

        # A takes it back: B stops; A starts from B's files.
        a.mark()
        b.mark()
        a.send("Page.bringToFront")  # the player goes back to the first tab
        click_panel_button(a)
        b.wait_console("numora: the game moved to another tab", 20)
        a.wait_console("numora: ready after", 30)
        run.screen = None
        page.wait_for_image(run, "numora.png")
        run.saved_board = run_b.saved_board
        page.board_restored(run)
        check(best_of(a.evaluate(READ_SETTINGS)) == best_b, "tab A's best after taking it back is not B's")
        page.merge_a_group(run)
        bests.append(best_of(stored_json(a, "settings.json")))
        # B, stopped, writes nothing either.
        b.evaluate("Module.numoraStorage.save(), Module.numoraStorage.idle()")
        bests.append(best_of(stored_json(a, "settings.json")))
        check(all(x <= y for x, y in zip(bests, bests[1:])), f"the stored best went down: {bests}")
        check(bests[-1] > bests[0], f"the best never rose over the game's merges: {bests}")
        run.figures["stored best across the tabs"] = " -> ".join(map(str, bests))
        page.no_page_errors(run_b)
    finally:
        b.close_tab()


# [SECTION] Loading

def step_slow_network(run):
    """1.6 Mbit/s and 150 ms: the page says how much has arrived, out of how much."""
    b = run.browser
    b.send("Network.enable")
    # The page's service worker has every file cached by now; this load is the first visit's.
    b.send("Network.setBypassServiceWorker", {"bypass": True})
    b.send("Network.emulateNetworkConditions", {"offline": False, "latency": 150,
                                                "downloadThroughput": 200000, "uploadThroughput": 100000})
    try:
        b.mark()
        b.send("Page.navigate", {"url": f"{run.base_url}index.html"})
        # The code, the common files and the one pack of pictures this window's pixel ratio wants.
        pack = wait_until("the page's loader", lambda: b.evaluate(
            "window.numoraDensityFor ? 'numora-' + numoraDensityFor({w: innerWidth, h: innerHeight}) + '.pack'"
            " : null"), timeout=20)
        total = sum(os.path.getsize(os.path.join(run.page_dir, n)) for n in ("numora.wasm", "numora.data", pack))

        def progress():
            return b.evaluate("(() => { const s = document.getElementById('status');"
                              " return s && s.dataset.total ? {loaded: +s.dataset.loaded, total: +s.dataset.total,"
                              " text: s.textContent} : null; })()")
        first = wait_until("the loading progress", lambda: (lambda p: p if p and p["loaded"] > 0 else None)(
            progress()), timeout=20)
        check(first["total"] == total, f"progress total {first['total']}, the files are {total} bytes")
        later = wait_until("more bytes", lambda: (lambda p: p if p and p["loaded"] > first["loaded"] + 100000
                                                  else None)(progress()), timeout=20)
        check("of" in later["text"] and "MB" in later["text"] and "%" in later["text"],
              f"the status says {later['text']!r}")
        run.figures["loading on 1.6 Mbit/s"] = f"{later['text']} (then {first['text']})"
    finally:
        b.send("Network.emulateNetworkConditions", {"offline": False, "latency": 0,
                                                    "downloadThroughput": -1, "uploadThroughput": -1})
    b.wait_console("numora: ready after", 60)
    b.send("Network.setBypassServiceWorker", {"bypass": False})


def step_load_fails(run):
    """The assets cannot be fetched: a message says so, with a way to try again."""
    b = run.browser
    b.send("Network.setBlockedURLs", {"urls": ["*numora.data"]})
    try:
        page.reload_page(run)
        text = wait_until("the failure message", lambda: b.evaluate(
            "document.getElementById('status').dataset.failed ? document.getElementById('status').textContent : ''"))
        check("could not be loaded" in text and "numora.data" in text, f"the page says {text!r}")
        check(b.evaluate("!!document.querySelector('#status button')"), "no way to try again")
        b.wait_console("numora: Numora could not be loaded", 5)
    finally:
        b.send("Network.setBlockedURLs", {"urls": []})


def step_no_image_decoder(run):
    """A browser without WebCodecs' ImageDecoder: the first screen's pictures are decoded ahead as
    bitmaps and read back through a canvas; the menu is drawn from them all the same."""
    b = run.browser
    added = b.send("Page.addScriptToEvaluateOnNewDocument", {"source": "delete window.ImageDecoder;"})
    try:
        b.mark()
        run.screen = None
        b.navigate(f"{run.base_url}index.html?verbose")
        b.wait_console("numora: first frame after", 30)
        check(b.evaluate("typeof ImageDecoder") == "undefined", "the page still has an ImageDecoder")
        took = b.evaluate("window.numoraPicturesAtFirstFrame || []")
        check(any(path.endswith("/Helvetica_Neue_Bold.png") for path in took),
              f"the first frame took {took} from the page")
        b.wait_console("numora: ready after", 30)
        button = wait_until("a button of the first screen", lambda: next(
            (name for name in ("button_home.png", "button_new_game.png") if shared.image_box(b, name)), None), timeout=10)
        time.sleep(0.3)
        page.image_drawn(button)(run.take_screen("no-image-decoder"))
        missing = [line for line in b.console_lines() if "cannot load image" in line or "libpng error" in line]
        check(not missing, f"a picture was missing: {missing[:3]}")
    finally:
        b.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})


def step_later_pictures_held(run):
    """The pictures beyond the first screen's come after the first frame. While they are still
    coming the game draws its menu but keeps a tap queued (what it would show might be missing);
    once they are in, the tap plays."""
    b = run.browser
    b.send("Network.enable")
    # The worker has every pack cached by now: this load is a first visit's, from the network.
    b.send("Network.setBypassServiceWorker", {"bypass": True})
    b.send("Fetch.enable", {"patterns": [{"urlPattern": "*-later.pack"}]})
    held = None
    try:
        b.mark()
        run.screen = None
        b.navigate(f"{run.base_url}index.html?verbose")  # the played sounds on the console
        b.wait_console("numora: first frame after", 30)
        held = b.wait_for(lambda m, p: m == "Fetch.requestPaused", 30, "the second pack's request")["requestId"]
        # The game in progress comes back (its home button), or the menu (its new-game button).
        button = wait_until("a button of the first screen", lambda: next(
            (name for name in ("button_home.png", "button_new_game.png") if shared.image_box(b, name)), None), timeout=10)
        time.sleep(0.3)
        screen = run.take_screen("later-pictures-held")
        x, y = screen.pixel_of(*page.find_image(run, button))
        b.mark()
        b.mouse_tap(x, y)
        # Frames run (as many as a second's), the tap waits in the queue.
        ran = b.evaluate("Module.ccall('numora_web_debug_run_frames', 'number', ['number'], [60])")
        check(ran == 60, f"{ran} frames ran")
        early = [line for line in b.console_lines() if 'playing "fx_click.wav"' in line or "ready after" in line]
        check(not early, f"the game took the tap before its pictures were in: {early}")
        b.send("Fetch.continueRequest", {"requestId": held})
        held = None
        b.wait_console("numora: ready after", 20)
        b.wait_console('playing "fx_click.wav"', 10)
        missing = [line for line in b.console_lines() if "cannot load image" in line or "libpng error" in line]
        check(not missing, f"a picture was missing: {missing[:3]}")
    finally:
        if held:
            b.send("Fetch.continueRequest", {"requestId": held})
        b.send("Fetch.disable")
        b.send("Network.setBypassServiceWorker", {"bypass": False})


def step_cannot_run(missing, source):
    """A browser without `missing` (taken away by `source`, run before the page): the page says
    which, even where it shows only once a context is asked for (WebGL turned off)."""
    def step(run):
        b = run.browser
        added = b.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})
        try:
            page.reload_page(run)
            text = wait_until("the message", lambda: b.evaluate(
                "document.getElementById('status').dataset.failed ? document.getElementById('status').textContent"
                " : ''"))
            check(f"no {missing}" in text, f"the page says {text!r}")
            check(b.evaluate("getComputedStyle(document.getElementById('status')).display") != "none",
                  "the message is not shown")
        finally:
            b.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
    return step


# [SECTION] The table

def steps(base_url):
    return [
        ("open the page (fresh profile)", lambda r: page.open_page(r, "?verbose&seed=11")),
        ("the first frame is drawn", lambda r: page.first_frame(r)),
        ("with ?verbose the engine's log lines are at debug level", step_levels),
        ("a press and release with no move before them land on the button", step_press_without_move),
        ("the tutorial opens", lambda r: page.wait_for_image(r, "tutorial_1_title.png")),
        ("only Escape and Backspace are kept from the browser, and reach the game", step_keys),
        ("the tutorial seen is saved", lambda r: page.wait_saved(r)),
        ("reload", lambda r: page.reload_page(r)),
        ("the game starts again", lambda r: page.first_frame(r)),
        ("a game", play_a_game),
        ("a release just before the tab is hidden is a merge, saved once shown again", step_release_then_hide),
        ("two tabs: the second is told, takes the game over, the first takes it back; no record goes down",
         lambda r: step_two_tabs(r, base_url)),
        ("landscape turned to portrait: the drawing buffer follows", step_rotate),
        ("a slow network: the page shows how much has arrived", step_slow_network),
        ("the assets cannot be fetched: the page says so", step_load_fails),
        ("a browser without WebAssembly: the page says so", step_cannot_run("WebAssembly", "delete window.WebAssembly;")),
        ("a browser with WebGL turned off: the page says so", step_cannot_run(
            "WebGL", "HTMLCanvasElement.prototype.getContext = function () { return null; };")),
        ("until the second pack of pictures is in, a tap waits", step_later_pictures_held),
        ("no uncaught exception on the page", lambda r: page.no_page_errors(r)),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page-dir", required=True)
    parser.add_argument("--out", default="web-shell-test-out")
    parser.add_argument("--chromium", default=None)
    args = parser.parse_args()
    chromium = shared.page_and_chromium(args.page_dir, args.chromium)
    if not chromium:
        return page.SKIP
    os.makedirs(args.out, exist_ok=True)
    server = serve.start(args.page_dir)
    browser = Browser(chromium, *WINDOW)
    base_url = f"http://127.0.0.1:{server.server_address[1]}/"
    run = page.Run(browser, base_url, args.out)
    run.page_dir = args.page_dir
    table = steps(base_url)
    try:
        failed = shared.run_steps([(what, lambda a=action: a(run)) for what, action in table], lambda: browser)
    finally:
        browser.close()
        server.shutdown()
    for name, value in run.figures.items():
        print(f"figure: {name}: {value}")
    return shared.verdict("web shell test", failed, len(table))


if __name__ == "__main__":
    sys.exit(main())
