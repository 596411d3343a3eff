#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 for playing it locally (make serve-web) and for the web test.

A static server with the types the page needs (application/wasm lets the browser compile the game
while it downloads) and no caching, so a reload after `make web` gets the new build.
"""
import argparse
import functools
import http.client
import http.server
import threading
import urllib.parse


def forward(handler, host, port, body):
    """Passes `handler`'s request (method, path, body, content type, token) to host:port and its
    answer back; 502 when nothing answers there."""
    headers = {k: v for k, v in handler.headers.items() if k.lower() in ("content-type", "authorization")}
    conn = http.client.HTTPConnection(host, port, timeout=60)
    try:
        conn.request(handler.command, handler.path, body=body, headers=headers)
        answer = conn.getresponse()
        data = answer.read()
    except OSError:
        handler.send_error(502, "the scores service does not answer")
        return
    finally:
        conn.close()
    handler.send_response(answer.status)
    for name in ("Content-Type", "Retry-After"):
        if answer.getheader(name):
            handler.send_header(name, answer.getheader(name))
    handler.send_header("Content-Length", str(len(data)))
    handler.end_headers()
    handler.wfile.write(data)

class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".pack": "application/octet-stream",
        ".html": "text/html",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)

    # With a scores service behind it, /api/ goes there: the page reaches it at its own origin.
    def _proxy(self):
        api = urllib.parse.urlsplit(self.server.api)
        length = int(self.headers.get("Content-Length") or 0)
        forward(self, api.hostname, api.port, self.rfile.read(length) if length > 0 else None)

    def _is_api(self):
        return self.server.api and self.path.startswith("/api/")

    def do_GET(self):
        if self._is_api():
            return self._proxy()
        return super().do_GET()

    def do_POST(self):
        if self._is_api():
            return self._proxy()
        self.send_error(405)

    def do_PUT(self):
        if self._is_api():
            return self._proxy()
        self.send_error(405)


def start(directory, port=0, verbose=False, api=None):
    """Starts serving `directory` on 127.0.0.1 in a background thread; returns the server
    (server.server_address[1] is the port; server.shutdown() stops it). With `api` (a scores
    service's http://127.0.0.1:PORT), requests under /api/ are passed to it."""
    handler = functools.partial(PageHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.verbose = verbose
    server.api = api
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--api", help="a scores service (http://127.0.0.1:PORT) to serve under /api/")
    args = parser.parse_args()
    server = start(args.directory, args.port, verbose=True, api=args.api)
    print(f"Numora: open http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        server.shutdown()


if __name__ == "__main__":
    main()
