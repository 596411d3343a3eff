#!/usr/bin/env python3
"""The page's own screens and services in headless Chromium: the leaderboard over the game, a
share falling back to a download (Chromium here has no share sheet), the rate button opening a
tab, and the game placed by the engine in a landscape and a phone-sized viewport, played with
touch events.

Prints one line per step; exit status 0 when all passed, 1 when one failed, 77 (skipped) when the
page or Chromium is missing.
"""
import argparse
import base64
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import serve  # noqa: E402
import steps  # noqa: E402
from browser import Browser, BrowserError, Picture  # noqa: E402
from steps import SKIP, StepFailed, wait_until  # noqa: E402

STORE_PAGE = "https://play.google.com/store/apps/details?id=com.numora.game"
PURPLE = (186, 95, 209)  # the leaderboard panel's header


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class Page:
    """One browser at one viewport, the page open in it, and the game's placement on its canvas."""

    def __init__(self, chromium, url, width, height, out_dir, name):
        self.browser = Browser(chromium, width, height)
        self.out_dir = out_dir
        self.name = name
        self.browser.navigate(url)
        self.browser.wait_console("numora: ready after", 60)
        self.browser.wait_console('"calling_method_name":"hideBanner"', 20)
        time.sleep(0.5)

    def placement(self):
        """(left, top, pixels per point, visible height in points) of the game on the page: the
        engine's rule, a centred 2:3 column on a wider canvas, the full width on a taller one."""
        c = self.browser.evaluate(
            "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        left, top, width, height = c
        scale = min(width / 320.0, height / 480.0) if width * 480 > height * 320 else width / 320.0
        visible = max(480.0, 320.0 * height / width)
        column = 320.0 * scale
        return left + (width - column) / 2, top, scale, visible

    def pixel_of(self, x, y):
        left, top, scale, visible = self.placement()
        return left + x * scale, top + (visible - y) * scale

    def point_of_image(self, image):
        return steps.image_point(self.browser, image)

    def touch(self, x, y):
        self.browser.touch_tap(*self.pixel_of(x, y))

    def shot(self, suffix):
        png = self.browser.screenshot()
        with open(os.path.join(self.out_dir, f"{self.name}-{suffix}.png"), "wb") as f:
            f.write(png)
        return Picture(png)

    def colour(self, picture, x, y):
        return picture.pixel(*self.pixel_of(x, y))

    def shows(self, image):
        return steps.image_box(self.browser, image) is not None

    def close(self):
        self.browser.close()


# [SECTION] Steps

def leaderboard_over_the_game(page):
    """The menu's leaderboard button, tapped with a finger where it is drawn, shows the board over
    the game; a tap outside the panel closes it and the game goes on."""
    visible = page.placement()[3]
    header = (160, visible / 2 + 200 - 20)
    before = page.shot("menu")
    page.browser.mark()
    page.touch(*page.point_of_image("button_leaderboard.png"))
    page.browser.wait_console('"calling_method_name":"openLeaderboardReceiver"', 10)
    time.sleep(0.5)
    shown = page.shot("leaderboard")
    if not near(page.colour(shown, *header), PURPLE, 12):
        raise StepFailed(f"no leaderboard header at {header}: {page.colour(shown, *header)}")
    corner = page.colour(shown, 6, 6)
    if not all(c < b * 0.75 for c, b in zip(corner, page.colour(before, 6, 6))):
        raise StepFailed(f"the game is not shaded under the board: {corner}")
    # Under the board New Game takes nothing; a tap outside the panel closes the board.
    page.touch(*page.point_of_image("button_new_game.png"))
    time.sleep(0.5)
    if page.shows("tutorial_step1.png"):
        raise StepFailed("a tap on the board reached the menu's New Game beneath it")
    page.touch(160, 10)
    page.browser.wait_console("leaderboard closed", 10)
    time.sleep(0.5)
    after = page.shot("leaderboard-closed")
    if near(page.colour(after, *header), PURPLE, 12):
        raise StepFailed("the leaderboard is still drawn after the tap outside it")


def new_game_by_touch(page):
    """New Game tapped with a finger where it is drawn opens the first tutorial."""
    page.touch(*page.point_of_image("button_new_game.png"))
    wait_until(lambda: page.shows("tutorial_step1.png"), 10, "the tutorial")
    page.shot("tutorial")


def share_falls_back_to_a_download(page, downloads):
    """A share where the browser has no share sheet for files: the picture is downloaded, byte for
    byte the game's picture, and the page says so."""
    page.browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads},
                      browser_level=True)
    page.browser.mark()
    page.browser.evaluate("Module.FS.mkdirTree('/numora-data/exports')")
    page.browser.evaluate("Module.ccall('numora_web_debug_capture', null, ['string'],"
                          " ['/numora-data/exports/nmr_screenshot.png'])")
    line = page.browser.wait_console("numora: capture ", 10)
    if "written" not in line:
        raise StepFailed(line)
    # As from the player's tap: the share runs inside a user gesture.
    page.browser.send("Runtime.evaluate", {
        "expression": "Module.ccall('numora_web_debug_native_message', null, ['string'], ['"
                      '{"calling_method_name":"shareReceiver","calling_method_params":'
                      '{"message":"I got to 9! Try it yourself","title":"Numora"}}'
                      "'])", "userGesture": True})
    page.browser.wait_console("numora: shared by download", 10)
    expected = base64.b64decode(page.browser.evaluate(
        "(() => { const b = Module.FS.readFile('/numora-data/exports/nmr_screenshot.png'); let s = '';"
        " for (let i = 0; i < b.length; i++) s += String.fromCharCode(b[i]); return btoa(s); })()"))

    def downloaded():
        names = [n for n in os.listdir(downloads) if n.endswith(".png")]
        return names and open(os.path.join(downloads, names[0]), "rb").read() == expected
    wait_until(downloaded, 10, "the download of the picture")
    page.shot("shared")


def rate_opens_a_tab(page):
    """The rate button opens the store page in a new tab."""
    page.browser.send("Target.setDiscoverTargets", {"discover": True}, browser_level=True)
    page.browser.mark()
    page.touch(*page.point_of_image("button_rate.png"))
    page.browser.wait_console('"calling_method_name":"openUrlReceiver"', 10)

    def opened():
        targets = page.browser.send("Target.getTargets", browser_level=True)["targetInfos"]
        return any(t["type"] == "page" and t["url"].startswith(STORE_PAGE) for t in targets) or any(
            m in ("Target.targetCreated", "Target.targetInfoChanged")
            and p.get("targetInfo", {}).get("url", "").startswith(STORE_PAGE)
            for m, p in list(page.browser.events))
    wait_until(opened, 10, "a tab on the store page")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page-dir", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    chromium = steps.page_and_chromium(args.page_dir)
    if not chromium:
        return SKIP
    os.makedirs(args.out, exist_ok=True)
    server = serve.start(args.page_dir, port=0)
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html?verbose&seed=11"
    downloads = tempfile.mkdtemp(prefix="numora-downloads-")
    viewports = [
        ("phone", 360, 640, [leaderboard_over_the_game, lambda p: share_falls_back_to_a_download(p, downloads),
                             new_game_by_touch]),
        ("landscape", 1280, 720, [leaderboard_over_the_game, new_game_by_touch]),
        # A browser of its own: the new tab hides the page, and the game goes to the background.
        ("desktop", 1024, 768, [rate_opens_a_tab]),
    ]
    failed = None
    try:
        for name, width, height, actions in viewports:
            page = Page(chromium, base, width, height, args.out, name)
            try:
                for step in actions:
                    label = f"{name} {width}x{height}: {(step.__doc__ or 'share').splitlines()[0]}"
                    try:
                        step(page)
                        print(f"ok   {label}")
                    except (StepFailed, BrowserError) as e:
                        print(f"FAIL {label}: {e}")
                        failed = failed or label
                        break
            finally:
                page.close()
            if failed:
                break
    finally:
        server.shutdown()
        shutil.rmtree(downloads, ignore_errors=True)
    print(f"screenshots in {args.out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
