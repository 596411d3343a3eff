"""Headless Chromium driven over the DevTools protocol, and a PNG reader for its screenshots.

Chromium talks on a pipe (--remote-debugging-pipe: commands on its fd 3, answers and events on
its fd 4, each message JSON ended by a NUL), so no port is opened and nothing but the standard
library is needed.
"""
import base64
import copy
import fcntl
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib


class BrowserError(Exception):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """One headless Chromium with a fresh profile, and one page in it."""

    def __init__(self, chromium, width, height):
        self.profile = tempfile.mkdtemp(prefix="numora-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--mute-audio", f"--user-data-dir={self.profile}",
                f"--window-size={width},{height}", "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run its sandbox as root

        # Chromium wants the pipes on exactly 3 and 4, but os.pipe() may hand out those very
        # numbers (a shell with nothing else open does): dup2 onto the same number keeps
        # close-on-exec, and wiring one pipe onto 3 could close the other before it is moved. So
        # the child moves copies from above both, and dup2 onto another number is inheritable.
        high = max(to_browser_r, from_browser_w, 4) + 1
        child_r = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD_CLOEXEC, high)
        child_w = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD_CLOEXEC, high)

        def wire_pipes():
            os.dup2(child_r, 3)
            os.dup2(child_w, 4)

        try:
            self.process = subprocess.Popen(args + ["about:blank"], stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            preexec_fn=wire_pipes, close_fds=False)
        finally:
            for fd in (to_browser_r, from_browser_w, child_r, child_w):
                os.close(fd)
        self._next_id = 0
        self._lock = threading.Condition()
        self._answers = {}
        self.events = []  # (method, params) in arrival order
        self._closed = False
        self._stderr = []
        threading.Thread(target=self._read_loop, daemon=True).start()
        threading.Thread(target=self._drain_stderr, daemon=True).start()
        self.session = None
        self._open_page(width, height)

    # [SECTION] Protocol

    def _drain_stderr(self):
        for line in self.process.stderr:
            self._stderr.append(line.decode(errors="replace"))

    def _read_loop(self):
        buffer = b""
        while True:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                with self._lock:
                    if "id" in message:
                        self._answers[message["id"]] = message
                    else:
                        # A second tab's events are its own (open_tab).
                        owner = getattr(self, "_tabs", {}).get(message.get("sessionId"), self)
                        owner.events.append((message.get("method"), message.get("params", {})))
                    self._lock.notify_all()
        with self._lock:
            self._closed = True
            self._lock.notify_all()

    def send(self, method, params=None, timeout=30, browser_level=False):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if self.session and not browser_level:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._answers:
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise BrowserError(f"{method}: no answer from Chromium" + self._stderr_tail())
                self._lock.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise BrowserError(f"{method}: {answer['error'].get('message')}")
        return answer.get("result", {})

    def wait_for(self, predicate, timeout, what):
        """Waits for the first event since the last mark() for which predicate(method, params) is
        true; returns its params."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for method, params in self.events[self._mark:]:
                    if predicate(method, params):
                        return params
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise BrowserError(f"timed out after {timeout} s waiting for {what}")
                self._lock.wait(left)

    def mark(self):
        """Later waits look only at events from here on."""
        with self._lock:
            self._mark = len(self.events)

    def _stderr_tail(self):
        return ("\nChromium said:\n" + "".join(self._stderr[-10:])) if self._stderr else ""

    def _open_page(self, width, height):
        self._mark = 0
        target = self.send("Target.createTarget", {"url": "about:blank"}, browser_level=True)
        attached = self.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                             browser_level=True)
        self.session = attached["sessionId"]
        self.target_id = target["targetId"]
        if getattr(self, "_is_tab", False):
            self._tabs[self.session] = self
        for domain in ("Page", "Runtime", "Log"):
            self.send(f"{domain}.enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 2})

    def open_tab(self, width, height):
        """A second page in the same browser: the same profile, so the same storage and Web Locks.
        It is driven as this one is, with its own events and marks; close_tab() closes it."""
        self.__dict__.setdefault("_tabs", {})
        self._tab_count = getattr(self, "_tab_count", 0) + 1
        tab = copy.copy(self)  # shares the pipe, the lock and the answers
        tab.events, tab._mark, tab.session, tab._is_tab = [], 0, None, True
        tab._next_id = self._tab_count * 1_000_000_000  # ids of its own
        tab._open_page(width, height)
        return tab

    def close_tab(self):
        self.send("Target.closeTarget", {"targetId": self.target_id}, browser_level=True)
        self._tabs.pop(self.session, None)

    # [SECTION] Page

    def navigate(self, url, timeout=60):
        self.mark()
        self.send("Page.navigate", {"url": url})
        self._wait_loaded(timeout)

    def reload(self, timeout=60):
        self.mark()
        self.send("Page.reload", {"ignoreCache": True})
        self._wait_loaded(timeout)

    def _wait_loaded(self, timeout):
        # Until the new document's load event, an evaluation may still reach the old one.
        self.wait_for(lambda m, p: m == "Page.loadEventFired", timeout, "the page's load event")

    def evaluate(self, expression, timeout=30):
        result = self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError(f"{expression}: {text}")
        return result["result"].get("value")

    def console_lines(self, since_mark=True):
        """Every console line (and log entry) since the last mark, as text."""
        with self._lock:
            events = list(self.events[self._mark:] if since_mark else self.events)
        return [text for text in (console_text(m, p) for m, p in events) if text is not None]

    def wait_console(self, needle, timeout):
        params = self.wait_for(lambda m, p: needle in (console_text(m, p) or ""), timeout,
                               f"the console line \"{needle}\"")
        return console_text("Runtime.consoleAPICalled", params) if "args" in params else \
            console_text("Log.entryAdded", params)

    def exceptions(self):
        with self._lock:
            return [p["exceptionDetails"] for m, p in self.events if m == "Runtime.exceptionThrown"]

    def screenshot(self):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        return base64.b64decode(data)

    def mouse_tap(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "buttons": 1 if kind == "mousePressed" else 0,
                       "clickCount": 1})

    def touch_tap(self, x, y):
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y, "id": 1}]})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": key_code})

    def close(self):
        try:
            self.send("Browser.close", browser_level=True, timeout=5)
        except BrowserError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def console_text(method, params):
    if method == "Runtime.consoleAPICalled":
        return " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
    if method == "Log.entryAdded":
        return params.get("entry", {}).get("text")
    return None


# [SECTION] PNG

class Picture:
    """A decoded 8-bit RGB or RGBA PNG (what Chromium's screenshots are)."""

    def __init__(self, png):
        if png[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        pos, chunks, header = 8, [], None
        while pos < len(png):
            length, kind = struct.unpack(">I4s", png[pos:pos + 8])
            body = png[pos + 8:pos + 8 + length]
            pos += 12 + length
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                chunks.append(body)
            elif kind == b"IEND":
                break
        width, height, depth, colour, _, _, interlace = header
        if depth != 8 or colour not in (2, 6) or interlace:
            raise ValueError(f"unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
        self.width, self.height = width, height
        self.channels = 3 if colour == 2 else 4
        raw = zlib.decompress(b"".join(chunks))
        stride = width * self.channels
        rows, previous = [], bytearray(stride)
        for y in range(height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            unfilter(kind, line, previous, self.channels)
            rows.append(line)
            previous = line
        self.rows = rows

    def pixel(self, x, y):
        x = min(max(int(x), 0), self.width - 1)
        y = min(max(int(y), 0), self.height - 1)
        at = x * self.channels
        return tuple(self.rows[y][at:at + 3])


def unfilter(kind, line, previous, bpp):
    if kind == 0:
        return
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + ((left + up) >> 1)) & 255
        elif kind == 4:
            corner = previous[i - bpp] if i >= bpp else 0
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            line[i] = (line[i] + predictor) & 255
        else:
            raise ValueError(f"bad PNG filter {kind}")
