#!/usr/bin/env python3
"""A ranked game in the real window (run it inside xvfb-run) against the real numora-scores on
127.0.0.1 with a fresh SQLite file.

1. Another player's ranked game, played by the program headless, so that the board holds a row
   that is not the window player's.
2. The program in a 9:16 window with --scores-url and the bot (--autoplay --fast-bot): its first
   game is a ranked one; at its end it is sent in the background and accepted, with the score and
   highest number the program showed (its "submitScoreReceiver" messages).
3. A new start in the same data folder: the menu's leaderboard button, clicked where it is drawn,
   shows the world board: both players' rows, the player's own marked at its rank, and the
   player's own line under them (on the window's pixels; this computer's board would show one row).

Screenshots in the work folder (world-board.png). Exit status 0 when all passed, 1 when one failed.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))

import steps  # noqa: E402  (the web tests' waits)
from play_in_window import Window, fail, near  # noqa: E402

WINDOW = (405, 720)
VISIBLE = 320.0 * WINDOW[1] / WINDOW[0]  # the design height the window shows, in points
PURPLE = (186, 95, 209)  # the leaderboard's header, and the player's own words on it
MARKED = (239, 187, 254)  # the band behind the player's own rows
SCORE = re.compile(r'"calling_method_name":"submitScoreReceiver".*?"leaderboard":(\d+).*?"score":(\d+)')


def get(url, token=None):
    headers = {"Authorization": "Bearer " + token} if token else {}
    with urllib.request.urlopen(urllib.request.Request(url, headers=headers), timeout=10) as r:
        return json.load(r)


def wait(predicate, timeout, what):
    try:
        return steps.wait_until(predicate, timeout, what, 0.5)
    except steps.StepFailed as e:
        fail(str(e))


def first_scores(log):
    """The first score of each board in a bridge log: the ranked game's end."""
    found = {}
    if os.path.exists(log):
        for line in open(log):
            m = SCORE.search(line)
            if m:
                found.setdefault(int(m.group(1)), int(m.group(2)))
    return found if len(found) == 2 else None


def waiting_games(data):
    outbox = os.path.join(data, "scores", "outbox")
    return [n for n in os.listdir(outbox) if n.endswith(".json")] if os.path.isdir(outbox) else ["(no outbox)"]


# The leaderboard panel in points (as the overlay lays it out): centred, 280 x 400, rows of 30
# from 72 below its top, the player's own line 16 above its bottom.
def row_y(i):
    return VISIBLE / 2 + 200 - 72 - 30 * (i + 0.5)


def share(w, rows, xs, y, colour, tolerance):
    samples = [w.colour_at(rows, x, y + dy) for x in xs for dy in (-9, 9)]
    return sum(near(c, colour, tolerance) for c in samples) / len(samples)


def ink(w, rows, x0, x1, y):
    """Pixels of words along a row of the panel: grey or purple, darker than the white panel and
    the light band alike."""
    count = 0
    for x in range(int(x0), int(x1)):
        for dy in (-4, -2, 0, 2, 4):
            if min(w.colour_at(rows, x, y + dy)) < 160:
                count += 1
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scores", required=True, help="the numora-scores program")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    service = subprocess.Popen([args.scores, "--listen", "127.0.0.1:0", "--db", os.path.join(args.work, "scores.sqlite")],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    window = None
    try:
        ready = re.search(r"ready on (http://127\.0\.0\.1:\d+)", service.stdout.readline())
        if not ready:
            fail("numora-scores did not start")
        url = ready.group(1)

        # 1. Another player's game, headless.
        other = os.path.join(args.work, "other")
        subprocess.run([args.program, "--headless", "--autoplay", "--frames", "60000", "--data-dir", other,
                        "--scores-url", url], check=True, timeout=120, stdout=subprocess.DEVNULL)
        if len(get(url + "/api/v1/leaderboards/0?limit=10")["entries"]) != 1:
            fail("the other player's game is not on the board")

        # 2. The ranked game in the window, played by the bot.
        # The server deals the seed, so how long the game lasts is chance: most end within two
        # minutes, a rare one plays on for many. One that has not ended by then is left (it was
        # never finished, so never sent) and a new player starts a new ranked game. So does a game
        # the window had to play unranked because the service, on a loaded machine, did not answer
        # its start within the window's short wait: nothing of it reaches the server, by design.
        shown = own = None
        for attempt in range(1, 4):
            data = os.path.join(args.work, "data")
            shutil.rmtree(data, ignore_errors=True)
            window = Window(args.program, args.work, "ranked", WINDOW, data, 1,
                            ["--scores-url", url, "--autoplay", "--fast-bot"])
            try:
                shown = steps.wait_until(lambda: first_scores(window.log), 150, "the end of the ranked game")
            except steps.StepFailed:
                print("the dealt game %d is still going after 150 s: a new one" % attempt, file=sys.stderr)
                window.close()
                window = None
                os.remove(os.path.join(args.work, "ranked.jsonl"))
                continue
            player = os.path.join(data, "scores", "player.json")
            if os.path.exists(player):
                wait(lambda: not waiting_games(data), 60, "the finished game leaving the outbox")
                if os.path.exists(os.path.join(data, "scores", "refused")):
                    fail("the server refused the window's game: %s"
                         % os.listdir(os.path.join(data, "scores", "refused")))
                token = json.load(open(player))["token"]
                # The outbox may be empty only because the ended game is not in it yet (the
                # scores show a few frames before it is written), and the server answers only
                # once it has replayed the game: a ranked game is given half a minute to land
                # before this one counts as unranked (counted so, and landing later, it would
                # put a third row on the world board below).
                deadline = time.time() + 30
                own = get(url + "/api/v1/players/me/entries", token)["entries"]
                while not own and time.time() < deadline:
                    time.sleep(0.5)
                    own = get(url + "/api/v1/players/me/entries", token)["entries"]
                if own:
                    break
            print("the window's game %d was played unranked (no answer to its start in time): a new one"
                  % attempt, file=sys.stderr)
            shown = own = None
            window.close()
            window = None
            os.remove(os.path.join(args.work, "ranked.jsonl"))
        if not shown:
            fail("none of three ranked games in the window ended, ranked, within 150 s")
        if len(own) != 1 or own[0]["score"] != shown[0] or own[0]["highest"] != shown[1]:
            fail("the server holds %s for the window's game, which showed score %d, highest %d"
                 % (own, shown[0], shown[1]))
        window.close()
        window = None

        # 3. A new start: the world board in the overlay.
        window = Window(args.program, args.work, "board", WINDOW, data, 2, ["--scores-url", url])
        window.wait_for_message("hideBanner", "the menu did not show")
        time.sleep(1.0)  # the menu fades in
        window.click(160, 0.12 * VISIBLE + 20)  # the leaderboard button, centred on the bottom row
        window.wait_for_message("openLeaderboardReceiver", "the leaderboard button opened nothing")
        board = [m for m in window.messages() if m["calling_method_name"] == "openLeaderboardReceiver"][-1]
        board = board["calling_method_params"]["leaderboard"]
        entries = get(url + "/api/v1/leaderboards/%d?limit=10" % board)["entries"]
        mine = own[0]["ranks"][board]
        if len(entries) != 2 or not 1 <= mine <= 2:
            fail("the world board %d is %s, the player's rank %d" % (board, entries, mine))
        across = range(30, 292, 4)

        def world_board(rows):
            return (near(window.colour_at(rows, 160, VISIBLE / 2 + 200 - 20), PURPLE, 12)
                    and share(window, rows, across, row_y(mine - 1), MARKED, 14) > 0.5
                    and share(window, rows, across, row_y(2 - mine), MARKED, 14) < 0.05)
        rows = window.wait_for_picture("world-board", world_board,
                                       "the overlay does not mark the player's row %d of two" % mine)
        # Both rows hold words (this computer's board would have one), and nothing after them.
        for i in (0, 1):
            if ink(window, rows, 40, 280, row_y(i)) < 20:
                fail("row %d of the world board is empty" % (i + 1))
        if ink(window, rows, 40, 280, row_y(2)) > 0:
            fail("the world board of two entries shows a third row")
        # The player's own line ("You: #R, V") in purple at the panel's bottom left, not the grey
        # note of a board that could not be reached.
        bottom = VISIBLE / 2 - 200 + 16
        purple = sum(near(window.colour_at(rows, x, bottom + dy), PURPLE, 40)
                     for x in range(40, 110) for dy in (-3, 0, 3))
        if purple < 10:
            fail("no line of the player's own place under the world board")
        window.close()
        window = None
        print("ranked in the window: score %d, highest %d accepted; world board %d shows the player at #%d; "
              "screenshots in %s" % (shown[0], shown[1], board, mine, args.work))
    finally:
        if window:
            window.process.kill()
        service.terminate()
        service.wait(timeout=20)


if __name__ == "__main__":
    main()
