#!/usr/bin/env python3
"""The page as an installed app: its manifest, its service worker's cache, play with the server
stopped, and a new build taking over while the saved game stays.

Serves a copy of the built page (make web) on 127.0.0.1, and later a second copy standing for the
next build (another cache version in its sw.js, a marker in its index.html) on the same address,
and drives headless Chromium through the steps below, one line per step. Exit status 0 when every
step passed, 1 when one failed, 77 (skipped) when the page or Chromium is missing.
"""
import argparse
import functools
import json
import os
import re
import shutil
import socket
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import serve  # noqa: E402  (web/serve.py, the page's own server)
import steps  # noqa: E402
import web_page_test as page  # noqa: E402  (the steps that play the game)
from browser import Browser  # noqa: E402

SKIP = steps.SKIP
APP_FILES = page.PAGE_FILES + ("sw.js", "manifest.webmanifest")
NEXT_BUILD_MARK = '<meta name="numora-test-build" content="next">'
API_ANSWER = '{"scores": [], "from": "the scores service"}'


class StepFailed(page.StepFailed):
    pass


def cache_name(page_dir):
    with open(os.path.join(page_dir, "sw.js")) as f:
        found = re.search(r"var CACHE = '([^']+)'", f.read())
    if not found:
        raise StepFailed(f"no cache name in {page_dir}/sw.js")
    return found.group(1)


def make_builds(page_dir, scratch):
    """Two copies of the page: this build, and the next one (what a new build changes: its cache
    version, its page). Each answers /api/scores.json as a scores service would."""
    builds = {}
    for name in ("this", "next"):
        copy = os.path.join(scratch, name)
        shutil.copytree(page_dir, copy)
        os.makedirs(os.path.join(copy, "api"))
        with open(os.path.join(copy, "api", "scores.json"), "w") as f:
            f.write(API_ANSWER)
        builds[name] = copy
    sw = os.path.join(builds["next"], "sw.js")
    with open(sw) as f:
        text = f.read()
    with open(sw, "w") as f:
        f.write(text.replace(f"'{cache_name(page_dir)}'", f"'{cache_name(page_dir)}-next'"))
    index = os.path.join(builds["next"], "index.html")
    with open(index) as f:
        text = f.read()
    with open(index, "w") as f:
        f.write(text.replace("<head>", "<head>\n" + NEXT_BUILD_MARK, 1))
    return builds


class App(page.Run):
    """The page's run, plus the server it can stop and start again on the same address."""

    def __init__(self, builds, out_dir):
        self.builds = builds
        self.server = serve.start(builds["this"])
        self.port = self.server.server_address[1]
        super().__init__(None, f"http://127.0.0.1:{self.port}/", out_dir)

    def stop_server(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def start_server(self, build):
        self.stop_server()
        deadline = time.monotonic() + 10
        while True:
            try:
                self.server = serve.start(self.builds[build], self.port)
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)


# [SECTION] Steps

def worker_controls_the_page(run, timeout=30):
    script = run.browser.evaluate("navigator.serviceWorker.ready.then(r => r.active.scriptURL)", timeout=timeout)
    if script != run.base_url + "sw.js":
        raise StepFailed(f"the active worker is {script!r}")
    page.expect_js(run, "navigator.serviceWorker.controller !== null", True, timeout)


def caches_hold(run, build, timeout=30):
    """The browser's caches are exactly this build's one, holding every file the page loads."""
    wanted = cache_name(run.builds[build])
    deadline = time.monotonic() + timeout
    while True:
        names = run.browser.evaluate("caches.keys()")
        if names == [wanted]:
            break
        if time.monotonic() > deadline:
            raise StepFailed(f"the caches are {names}, wanted only {wanted!r}")
        time.sleep(0.2)
    urls = run.browser.evaluate(
        f"caches.open({wanted!r}).then(c => c.keys()).then(ks => ks.map(r => r.url))")
    missing = [f for f in page.PAGE_FILES + ("manifest.webmanifest",) if run.base_url + f not in urls]
    if missing:
        raise StepFailed(f"{wanted} lacks {missing} (holds {urls})")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise StepFailed(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def manifest_installable(run):
    """The manifest the page links: a name, a portrait standalone app, its theme colour, and PNG
    icons of the sizes they claim, 192 and 512 among them."""
    href = run.browser.evaluate("document.querySelector('link[rel=manifest]').href")
    manifest = json.loads(run.browser.evaluate(f"fetch({href!r}).then(r => r.text())"))
    for key, value in {"name": "Numora", "orientation": "portrait", "display": "standalone",
                       "start_url": "./"}.items():
        if manifest.get(key) != value:
            raise StepFailed(f"the manifest's {key} is {manifest.get(key)!r}, wanted {value!r}")
    theme = run.browser.evaluate("document.querySelector('meta[name=theme-color]').content")
    if not re.fullmatch(r"#[0-9a-f]{6}", manifest.get("theme_color", "")) or manifest["theme_color"] != theme:
        raise StepFailed(f"theme colour {manifest.get('theme_color')!r} in the manifest, {theme!r} on the page")
    sizes = set()
    for icon in manifest.get("icons", []):
        path = os.path.join(run.builds["this"], icon["src"])
        if icon.get("type") == "image/png":
            got = "%dx%d" % png_size(path)
            if got != icon["sizes"]:
                raise StepFailed(f"{icon['src']} is {got}, the manifest says {icon['sizes']}")
            sizes.add(got)
        elif not os.path.isfile(path):
            raise StepFailed(f"the manifest names {icon['src']}, which the page lacks")
    if not {"192x192", "512x512"} <= sizes:
        raise StepFailed(f"icons of {sorted(sizes)}, wanted 192x192 and 512x512")


def api_from_the_network(run):
    """The scores service's answer comes through, and no cache keeps it."""
    got = run.browser.evaluate("fetch('/api/scores.json').then(r => r.text())")
    if got != API_ANSWER:
        raise StepFailed(f"/api/scores.json answered {got!r}")
    time.sleep(0.5)
    kept = run.browser.evaluate("caches.match('/api/scores.json').then(r => r !== undefined)")
    if kept:
        raise StepFailed("a cache kept the /api/ answer")


def api_fails_offline(run):
    got = run.browser.evaluate("fetch('/api/scores.json').then(r => 'answered ' + r.status, e => 'failed')")
    if got != "failed":
        raise StepFailed(f"with the server stopped /api/scores.json {got}: an answer came from a cache")


def stop_server(run):
    run.stop_server()
    with socket.socket() as s:
        if s.connect_ex(("127.0.0.1", run.port)) == 0:
            raise StepFailed(f"something still answers on port {run.port}")


def start_server(run, build):
    run.start_server(build)


def reload_from_the_worker(run, timeout=60):
    """A plain reload (a player's), which the worker answers; not one that bypasses it."""
    run.opened_at = time.monotonic()
    run.screen = None
    run.browser.mark()
    run.browser.send("Page.reload", {"ignoreCache": False})
    run.browser.wait_for(lambda m, p: m == "Page.loadEventFired", timeout, "the page's load event")


def leave_the_game(run, timeout=60):
    """Another page of the same address takes the tab (the scores service's answer, which the worker
    leaves to the network). Chromium looks for a new worker once no page of the game is open."""
    run.screen = None
    run.browser.navigate(run.base_url + "api/scores.json", timeout)
    if run.browser.evaluate("document.body.innerText") != API_ANSWER:
        raise StepFailed("the scores service's page did not come")


def page_is(run, build):
    marked = run.browser.evaluate("document.querySelector('meta[name=numora-test-build]') !== null")
    if marked != (build == "next"):
        raise StepFailed(f"the page shown is not {build} build's")


# [SECTION] The table

def app_steps():
    return [
        ("open the page", page.open_page, dict(query="?verbose")),
        ("the game starts", page.first_frame, {}),
        ("the page links a manifest for an installable portrait app", manifest_installable, {}),
        ("its service worker is active and controls the page", worker_controls_the_page, {}),
        ("one cache, named with this build's version, holds every file of the page", caches_hold,
         dict(build="this")),
        ("the scores service's /api/ answer comes from the network and is not cached", api_from_the_network, {}),
        ("new game: the first one opens the tutorial", page.tap, dict(
            at="button_new_game.png", device="touch", expect='playing "fx_click.wav"')),
        ("the tutorial shows", page.wait_for_image, dict(image="tutorial_1_title.png")),
        ("the settings (tutorial seen) are saved to the browser's storage", page.wait_saved, {}),
        ("stop the server", stop_server, {}),
        ("reload with no server", reload_from_the_worker, {}),
        ("the game starts offline", page.first_frame, {}),
        ("new game", page.tap, dict(at="button_new_game.png", device="mouse", expect='playing "fx_click.wav"')),
        ("a game, not the tutorial", page.wait_for_image, dict(image="numora.png")),
        ("a merge offline, saved", page.merge_a_group, {}),
        ("/api/ fails offline: nothing answers it from a cache", api_fails_offline, {}),
        ("the next build is served at the same address", start_server, dict(build="next")),
        ("reload: this build still runs, from its cache", reload_from_the_worker, {}),
        ("this build's page", page_is, dict(build="this")),
        ("the game starts", page.first_frame, {}),
        ("the player leaves the game", leave_the_game, {}),
        ("the next build's cache replaces this one's", caches_hold, dict(build="next", timeout=60)),
        ("open the page again", page.open_page, {}),
        ("the next build's page runs", page_is, dict(build="next")),
        ("it starts", page.first_frame, {}),
        ("the saved game comes back", page.wait_for_image, dict(image="numora.png")),
        ("with the board of the offline merge", page.board_restored, {}),
        ("stop the server again", stop_server, {}),
        ("reload with no server", reload_from_the_worker, {}),
        ("the next build runs offline too", page_is, dict(build="next")),
        ("and starts", page.first_frame, {}),
        ("no uncaught exception on the page", page.no_page_errors, {}),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page-dir", required=True, help="the built page (build-web/game/web)")
    parser.add_argument("--out", default="offline-app-out", help="where the screenshots go")
    parser.add_argument("--chromium", default=None)
    args = parser.parse_args()

    chromium = steps.page_and_chromium(args.page_dir, args.chromium, APP_FILES)
    if not chromium:
        return SKIP
    os.makedirs(args.out, exist_ok=True)

    scratch = tempfile.mkdtemp(prefix="numora-offline-")
    browser = None
    run = None
    table = app_steps()
    try:
        builds = make_builds(args.page_dir, scratch)
        # The server first: Chromium's pipes must not land on descriptors 3 and 4 themselves
        # (browser.py moves them there for the child, and a descriptor moved onto itself would
        # stay closed-on-exec).
        run = App(builds, args.out)
        browser = run.browser = Browser(chromium, *page.WINDOW)
        failed = steps.run_steps([(what, functools.partial(action, run, **params)) for what, action, params in table],
                                 lambda: browser)
    finally:
        if browser:
            browser.close()
        if run:
            run.stop_server()
        shutil.rmtree(scratch, ignore_errors=True)
    return steps.verdict("offline app test", failed, len(table))


if __name__ == "__main__":
    sys.exit(main())
