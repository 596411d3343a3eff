#!/usr/bin/env python3
"""The browser driver started from a process with nothing but stdin, stdout and stderr open, as
from a bare shell: os.pipe() then hands out 3 and 4, the very numbers Chromium reads its pipes
from. Exit status 0 when Chromium answers, 1 when it does not, 77 (skipped) without Chromium."""
import os
import sys

os.closerange(3, os.sysconf("SC_OPEN_MAX"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, BrowserError, find_chromium  # noqa: E402


def main():
    chromium = find_chromium()
    if not chromium:
        print("skipped: no Chromium installed")
        return 77
    first = os.pipe()
    for fd in first:
        os.close(fd)
    print(f"the first pipe gets descriptors {first[0]} and {first[1]}")
    try:
        browser = Browser(chromium, 320, 480)
    except (BrowserError, OSError) as error:
        print(f"FAILED: Chromium did not start on its pipes: {error}")
        return 1
    try:
        answer = browser.evaluate("6 * 7")
    finally:
        browser.close()
    if answer != 42:
        print(f"FAILED: Chromium answered {answer!r} to 6 * 7")
        return 1
    print("Chromium answered on its pipes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
