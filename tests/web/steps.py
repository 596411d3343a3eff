"""What the web tests share: finding the built page and Chromium (or saying why the test skips),
running a table of steps with one line each, waiting for a condition, and reading the page's
test hooks (where an image is drawn, what the overlay says, the scores client's state)."""
import json
import os
import socket
import time

from browser import BrowserError

SKIP = 77
PAGE_FILES = ("index.html", "numora.js", "numora.wasm", "numora.data")


class StepFailed(Exception):
    pass


def page_and_chromium(page_dir, chromium=None, files=PAGE_FILES):
    """The Chromium to run, or None after printing why the test skips (no page, no browser)."""
    from browser import find_chromium
    missing = [f for f in files if not os.path.isfile(os.path.join(page_dir, f))]
    if missing:
        print(f"SKIP: no web build in {page_dir} (missing {', '.join(missing)}); "
              f"`make web-test` builds it and runs this test")
        return None
    chromium = chromium or find_chromium()
    if not chromium:
        print("SKIP: no Chromium; `scripts/build-web-deps --browser` installs Debian's")
    return chromium


def run_steps(table, browser_of):
    """Runs (what, action) pairs in order until one fails, one line each with its time; on a
    failure prints the browser's last console lines (browser_of() gives the browser, or None).
    The failed step's description, or None."""
    for number, (what, action) in enumerate(table, 1):
        started = time.monotonic()
        try:
            action()
        except (StepFailed, BrowserError) as e:
            print(f"FAIL {number:2} {what}: {e}")
            browser = browser_of()
            if browser:
                print("last console lines:")
                for line in browser.console_lines(since_mark=False)[-25:]:
                    print("  " + line)
            return f"step {number} ({what}): {e}"
        print(f"ok   {number:2} {what} ({(time.monotonic() - started) * 1000:.0f} ms)")
    return None


def verdict(name, failed, count):
    """The closing line and the exit status."""
    if failed:
        print(f"{name} failed at {failed}")
        return 1
    print(f"{name}: all {count} steps passed")
    return 0


def wait_until(predicate, timeout, what, interval=0.1):
    """predicate()'s first true value, asked every `interval` seconds for at most `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed(f"{what} did not happen within {timeout} s")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def image_box(browser, image):
    """Where the game draws a sprite of this image file now: {x, y, width, height} in points (x, y
    the centre), or None when nothing shows it."""
    found = browser.evaluate(f"Module.ccall('numora_web_debug_find_image', 'string', ['string'], [{image!r}])")
    return json.loads(found) if found else None


def image_point(browser, image):
    """The centre of what is drawn from this image file, in points; fails when nothing is."""
    box = image_box(browser, image)
    if not box:
        raise StepFailed(f"nothing on screen is drawn from {image}")
    return box["x"], box["y"]


def overlay_texts(browser):
    """The words of the overlay over the game (the leaderboard), or of the screen when none is."""
    return json.loads(browser.evaluate("Module.ccall('numora_web_debug_overlay_texts', 'string', [], [])"))


def scores_state(browser):
    """The scores client's state: {"launched", "frame", "ranked", "waiting"}."""
    return json.loads(browser.evaluate("Module.ccall('numora_web_debug_scores', 'string', [], [])"))
