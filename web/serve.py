#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 for playing it locally (make serve-web) and for the web test.

A static server with the types the page needs (application/wasm lets the browser compile the game
while it downloads) and no caching, so a reload after `make web` gets the new build.
"""
import argparse
import functools
import http.server
import threading


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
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


def start(directory, port=0, verbose=False):
    """Starts serving `directory` on 127.0.0.1 in a background thread; returns the server
    (server.server_address[1] is the port; server.shutdown() stops it)."""
    handler = functools.partial(PageHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.verbose = verbose
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    server = start(args.directory, args.port, verbose=True)
    print(f"Numora: open http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        server.shutdown()


if __name__ == "__main__":
    main()
