#!/usr/bin/env python3
"""Ranked play in the page, against the real numora-scores (a temporary SQLite file) behind the
page's own server (web/serve.py's /api/ pass-through), with a flaky link between the two that the
test turns slow, answering errors, or down.

- The page draws its menu before a slow service dealt the seed, its input waiting for it; the
  page's bot (?autoplay) then plays the ranked game from that seed to its end; the server
  replays it and its board holds the score the page submitted.
- A second ranked game ends while the service answers errors and then is down: the game plays on,
  the game waits in the data folder's outbox; with the service back (slow to answer) it is sent
  by the page's retry, and the board holds it too.
- A game waiting in the outbox is still there after a reload (the browser's storage) and is sent.
- The leaderboard over the game shows the world board: "Loading..." while the service is slow to
  answer, then its best entries with the player's own marked (read on the overlay's labels and on
  its pixels) and "You: #R, V"; with the service away, this browser's own board with a note.
- A plain static server (no /api/) leaves the page unranked.

Prints one line per step; exit status 0 when all passed, 1 when one failed, 77 (skipped) when the
page, Chromium or numora-scores is missing.
"""
import argparse
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import serve  # noqa: E402
import steps  # noqa: E402
from browser import Browser, BrowserError  # noqa: E402
from steps import SKIP, StepFailed, free_port, overlay_texts, scores_state  # noqa: E402
from web_services_test import Page, near  # noqa: E402

SCORE_LINE = re.compile(r'"calling_method_name":"submitScoreReceiver".*?"leaderboard":(\d+).*?"score":(\d+)')


class ScoresService:
    """numora-scores on a fixed port (so that it comes back at the same address) and one file."""

    def __init__(self, program, db):
        self.program, self.db, self.port = program, db, free_port()
        self.process = None

    def start(self):
        self.process = subprocess.Popen([self.program, "--listen", f"127.0.0.1:{self.port}", "--db", self.db],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline()
        if "ready" not in line:
            raise StepFailed(f"numora-scores did not start: {line!r}")
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=20)
        self.process = None

    def entries(self, board=0):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/api/v1/leaderboards/{board}?limit=100",
                                    timeout=10) as r:
            return json.load(r)["entries"]

    def own_entries(self, token):
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/api/v1/players/me/entries",
                                         headers={"Authorization": "Bearer " + token})
        with urllib.request.urlopen(request, timeout=10) as r:
            return json.load(r)["entries"]

    def board(self):
        return [e["value"] for e in self.entries()]


class FlakyLink:
    """Between the page's server and the service: passes requests on, after `delay` seconds, or
    answers 503 for every one (`errors`)."""

    def __init__(self, target_port):
        self.delay, self.errors, self.requests = 0.0, False, 0
        link = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def handle_one(self):
                link.requests += 1
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                if link.errors:
                    self.send_error(503, "overloaded")
                    return
                time.sleep(link.delay)
                serve.forward(self, "127.0.0.1", target_port, body)

            do_GET = do_POST = handle_one

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()


# The outbox's files the browser's storage holds (IndexedDB, where the data folder is saved).
STORED_OUTBOX = """new Promise((resolve, reject) => {
  const open = indexedDB.open('/numora-data');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const keys = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => { open.result.close();
      resolve(keys.result.filter(k => typeof k === 'string' && /^\\/numora-data\\/scores\\/outbox\\/\\d+\\.json$/.test(k))); };
    keys.onerror = () => reject(keys.error);
  };
})"""


def wait_until(predicate, timeout, what):
    return steps.wait_until(predicate, timeout, what, 0.2)


def open_page(chromium, url):
    browser = Browser(chromium, 360, 640)
    browser.navigate(url)
    browser.wait_console("numora: ready after", 60)
    return browser


def submitted_scores(browser):
    found = {}
    for line in browser.console_lines(since_mark=False):
        m = SCORE_LINE.search(line)
        if m:
            found.setdefault(int(m.group(1)), int(m.group(2)))
    return found


def play_to_the_end(browser):
    """Runs the page's frames fast until the game submitted both scores; the score it showed."""
    for _ in range(200):
        found = submitted_scores(browser)
        if 0 in found and 1 in found:
            return found[0]
        if browser.evaluate("Module.ccall('numora_web_debug_run_frames', 'number', ['number'], [600])",
                            timeout=60) == 0:
            raise StepFailed("the game stopped running")
    raise StepFailed("the bot's game did not end within 120000 frames")


def ms_after(line):
    return float(line.split("after", 1)[1].split()[0])


def ranked_game_is_accepted(chromium, base, service, link):
    """the menu is drawn before the slow service's seed comes; the ranked game from it is accepted"""
    # Each of the start's three requests (health, player, game) takes 0.4 s more: the first frame
    # does not wait for them, the input does.
    link.delay = 0.4
    browser = Browser(chromium, 360, 640)
    try:
        browser.navigate(base + "?verbose&autoplay")
        first = browser.wait_console("numora: first frame after", 60)
        early = scores_state(browser)
        ready = browser.wait_console("numora: ready after", 60)
        link.delay = 0.0
        if early["decided"] or not early["launched"]:
            raise StepFailed(f"at the first frame the page already knew its scores answer: {early}")
        # Not a fixed gap: on a loaded machine the first frame itself may come late. That the page
        # did not know its answer at the first frame is the proof; the answer comes after it.
        if ms_after(ready) <= ms_after(first) or "(ranked)" not in ready:
            raise StepFailed(f"the first frame did not come before the slow answer: {first!r}, {ready!r}")
        state = scores_state(browser)
        if not state["ranked"]:
            raise StepFailed(f"the page with a scores service is not ranked: {state}")
        score = play_to_the_end(browser)
        wait_until(lambda: scores_state(browser)["waiting"] == 0, 60, "the game leaving the outbox")
        board = service.board()
        if score not in board:
            raise StepFailed(f"the board {board} lacks the page's score {score}")
        if browser.exceptions():
            raise StepFailed(f"the page threw: {browser.exceptions()}")
        return score
    finally:
        link.delay = 0.0
        browser.close()


def games_wait_while_the_server_fails(chromium, base, service, link, first):
    """a game ended while the service errs and is down waits, and the retry sends it once it is back"""
    browser = open_page(chromium, base + "?verbose&autoplay")
    try:
        if not scores_state(browser)["ranked"]:
            raise StepFailed("the second page is not ranked")
        link.errors = True
        score = play_to_the_end(browser)
        before = scores_state(browser)
        time.sleep(1.5)
        after = scores_state(browser)
        if before["waiting"] != 1 or after["waiting"] != 1:
            raise StepFailed(f"the game does not wait in the outbox while the service errs: {after}")
        # The page's own frames go on meanwhile.
        if after["frame"] <= before["frame"]:
            raise StepFailed(f"the page's frames stopped while the service errs: {before} -> {after}")
        service.stop()
        link.errors = False
        requests = link.requests
        wait_until(lambda: link.requests > requests, 20, "a retry while the service is down")
        if scores_state(browser)["waiting"] != 1:
            raise StepFailed("the game left the outbox while the service was down")
        # Back, slow to answer: the page's frames do not wait for it.
        link.delay = 2.0
        service.start()
        sent_at = scores_state(browser)
        wait_until(lambda: scores_state(browser)["waiting"] == 0, 60, "the waiting game being sent")
        done_at = scores_state(browser)
        if done_at["frame"] - sent_at["frame"] < 60:
            raise StepFailed(f"the page did not play on while the slow service answered: {sent_at} -> {done_at}")
        board = service.board()
        if score not in board or first not in board or len(board) != 2:
            raise StepFailed(f"the board {board} is not the two games {first} and {score}")
    finally:
        link.delay = 0.0
        browser.close()


def a_waiting_game_survives_a_reload(chromium, base, service, link):
    """a game waiting when the page is reloaded is still waiting after it, and is sent then"""
    browser = open_page(chromium, base + "?verbose&autoplay")
    try:
        if not scores_state(browser)["ranked"]:
            raise StepFailed("the third page is not ranked")
        link.errors = True
        score = play_to_the_end(browser)
        wait_until(lambda: scores_state(browser)["waiting"] == 1, 10, "the game waiting in the outbox")
        # The page saves its files to the browser's storage after the frame that wrote them.
        wait_until(lambda: len(browser.evaluate(STORED_OUTBOX)) == 1, 20, "the outbox reaching IndexedDB")
        browser.reload()
        browser.wait_console("numora: ready after", 60)
        # Loaded back from the browser's storage (the service still errs: nothing can take it).
        state = scores_state(browser)
        if state["waiting"] != 1 or state["ranked"]:
            raise StepFailed(f"after the reload, with the service erring: {state}")
        link.errors = False
        wait_until(lambda: scores_state(browser)["waiting"] == 0, 60, "the game being sent after the reload")
        if score not in service.board():
            raise StepFailed(f"the board {service.board()} lacks {score}")
    finally:
        link.errors = False
        browser.close()


MARKED_BAND = (239, 187, 254)  # the player's own rows on the board


def marked_share(page, picture, row):
    """How much of a board row's band, sampled across the panel, has the colour of the player's own."""
    visible = page.placement()[3]
    y = visible / 2 + 200 - 72 - 30 * (row + 0.5)
    samples = [page.colour(picture, x, y + dy) for x in range(30, 292, 4) for dy in (-9, 9)]
    return sum(near(c, MARKED_BAND, 14) for c in samples) / len(samples)


OPENED_LINE = re.compile(r'"calling_method_name":"openLeaderboardReceiver".*?"leaderboard":(\d+)')
TITLES = ("World best scores", "World top numbers")
PLAYER_FILE = "Module.FS.readFile('/numora-data/scores/player.json', {encoding: 'utf8'})"


def open_leaderboard(page):
    """Taps the menu's leaderboard button; the board the game opened."""
    page.browser.mark()
    page.touch(*page.point_of_image("button_leaderboard.png"))
    line = page.browser.wait_console('"calling_method_name":"openLeaderboardReceiver"', 10)
    return int(OPENED_LINE.search(line).group(1))


def world_board_in_the_overlay(chromium, base, service, link, out_dir):
    """the leaderboard shows the world board (loading, then the best entries with the player's own
    marked and ranked), and this browser's board with a note once the service is away"""
    page = Page(chromium, base + "?verbose&autoplay", 360, 640, out_dir, "world")
    try:
        play_to_the_end(page.browser)
        scores = submitted_scores(page.browser)
        wait_until(lambda: scores_state(page.browser)["waiting"] == 0, 60, "the game leaving the outbox")
        # The player as the server knows it, by the token the page keeps.
        token = json.loads(page.browser.evaluate(PLAYER_FILE))["token"]
        own = service.own_entries(token)
        if len(own) != 1:
            raise StepFailed(f"the page's player has {len(own)} entries on the server, wanted its one game")
        # The menu of a new start in the same browser (the same player, its token in the storage).
        page.browser.navigate(base + "?verbose")
        page.browser.wait_console("numora: ready after", 60)
        page.browser.wait_console('"calling_method_name":"hideBanner"', 20)
        time.sleep(0.5)
        link.delay = 1.5
        board = open_leaderboard(page)
        loading = overlay_texts(page.browser)
        if TITLES[board] not in loading or "Loading..." not in loading:
            raise StepFailed(f"the world board is not loading while the service is slow: {loading}")
        entries = service.entries(board)
        if len(entries) < 2:
            raise StepFailed(f"the board has {len(entries)} entries: too few to tell the player's own from others'")
        mine = next(e for e in entries if e["game"] == own[0]["game"])
        you = f"You: #{own[0]['ranks'][board]}, {mine['value']}"
        if own[0]["ranks"][board] != mine["rank"] or mine["value"] != scores[board]:
            raise StepFailed(f"the server's entry {mine} is not the page's game ({own[0]}, scores {scores})")
        shown = wait_until(lambda: (lambda t: t if you in t else None)(overlay_texts(page.browser)), 20,
                           f"the board with \"{you}\"")
        for e in entries[:10]:
            for word in (f"{e['rank']}.", str(e["value"])):
                if word not in shown:
                    raise StepFailed(f"the overlay lacks {word!r} of the world board: {shown}")
        time.sleep(0.3)
        picture = page.shot("world-board")
        marked = marked_share(page, picture, mine["rank"] - 1)
        others = [marked_share(page, picture, e["rank"] - 1) for e in entries[:10] if e is not mine]
        if marked < 0.5 or max(others) > 0.05:
            raise StepFailed(f"the player's row is not the one marked: its band {marked:.2f}, others {others}")
        # The service away: this browser's own board, with the note.
        link.delay = 0.0
        service.stop()
        page.browser.mark()
        page.touch(160, 10)
        page.browser.wait_console("leaderboard closed", 10)
        time.sleep(0.5)
        open_leaderboard(page)
        note = "Could not reach the world board"
        local = wait_until(lambda: (lambda t: t if note in t else None)(overlay_texts(page.browser)), 20,
                           "the note that the world board could not be reached")
        if any(t in local for t in TITLES) or str(scores[board]) not in local:
            raise StepFailed(f"with the service away the overlay is not this browser's board with "
                             f"{scores[board]}: {local}")
        time.sleep(0.3)
        page.shot("world-board-away")
        if page.browser.exceptions():
            raise StepFailed(f"the page threw: {page.browser.exceptions()}")
    finally:
        link.delay = 0.0
        page.close()


def plain_server_is_unranked(chromium, page_dir):
    """a plain static server (no /api/) leaves the page unranked"""
    server = serve.start(page_dir, port=0)
    try:
        browser = open_page(chromium, f"http://127.0.0.1:{server.server_address[1]}/index.html?verbose")
        try:
            state = scores_state(browser)
            if not state["launched"] or not state["decided"] or state["ranked"]:
                raise StepFailed(f"the page on a plain server: {state}")
            browser.wait_console("serves no scores", 10)
        finally:
            browser.close()
    finally:
        server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page-dir", required=True)
    parser.add_argument("--scores", required=True, help="the numora-scores program")
    parser.add_argument("--out", default="web-scores-out", help="where the screenshots go")
    args = parser.parse_args()
    if not os.access(args.scores, os.X_OK):
        print(f"SKIP: no {args.scores}")
        return SKIP
    chromium = steps.page_and_chromium(args.page_dir)
    if not chromium:
        return SKIP
    os.makedirs(args.out, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="numora-web-scores-")
    service = ScoresService(args.scores, os.path.join(folder, "scores.sqlite"))
    failed = None
    try:
        service.start()
        link = FlakyLink(service.port)
        page_server = serve.start(args.page_dir, port=0, api=link.url)
        base = f"http://127.0.0.1:{page_server.server_address[1]}/index.html"
        try:
            first = None
            table = [
                lambda: ranked_game_is_accepted(chromium, base, service, link),
                lambda: games_wait_while_the_server_fails(chromium, base, service, link, first),
                lambda: a_waiting_game_survives_a_reload(chromium, base, service, link),
                lambda: world_board_in_the_overlay(chromium, base, service, link, args.out),
                lambda: plain_server_is_unranked(chromium, args.page_dir),
            ]
            docs = [ranked_game_is_accepted, games_wait_while_the_server_fails, a_waiting_game_survives_a_reload,
                    world_board_in_the_overlay, plain_server_is_unranked]
            for step, doc in zip(table, docs):
                label = " ".join(doc.__doc__.split())
                try:
                    result = step()
                    if doc is ranked_game_is_accepted:
                        first = result
                    print(f"ok   {label}")
                except (StepFailed, BrowserError) as e:
                    print(f"FAIL {label}: {e}")
                    failed = label
                    break
        finally:
            page_server.shutdown()
            link.close()
    finally:
        service.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
