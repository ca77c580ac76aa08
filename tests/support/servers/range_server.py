#!/usr/bin/env python3
# Loopback file server for the downloader tests: prints its port, then serves
# the files of a folder until stdin closes. Usage: range_server.py folder
#   /files/NAME    the file, honouring "Range: bytes=N-" (206) and HEAD
#   /norange/NAME  the file, always whole (200), ranges ignored
#   /drop/NAME     announces the whole length, sends half, closes
#   /wrong/NAME    the file with its first byte changed
#   /stats         JSON: requests served, most files in flight at once, and
#                  the Range header of every file request ("" when none)
# Every file request waits a little first, so parallel transfers overlap.
import json, os, sys, threading, time

import loopback

root = sys.argv[1]
lock = threading.Lock()
stats = {"requests": 0, "active": 0, "maxActive": 0, "ranges": []}


class Handler(loopback.Handler):
    def serve(self):
        if self.path == "/stats":
            with lock:
                body = json.dumps(stats).encode()
            self.reply(200, body)
            return
        parts = self.path.split("/", 2)
        if len(parts) != 3 or parts[1] not in ("files", "norange", "drop", "wrong"):
            self.reply(404, b"no such path")
            return
        kind, name = parts[1], parts[2]
        with lock:
            stats["requests"] += 1
            stats["active"] += 1
            stats["maxActive"] = max(stats["maxActive"], stats["active"])
            if self.command == "GET":
                stats["ranges"].append([name, self.headers.get("Range") or ""])
        try:
            time.sleep(0.05)
            path = os.path.join(root, name)
            if ".." in name or not os.path.isfile(path):
                self.reply(404, b"missing")
                return
            data = open(path, "rb").read()
            rng = self.headers.get("Range")
            if kind == "drop":
                self.reply(200, data[: len(data) // 2], length=len(data))
                self.wfile.flush()
                self.close_connection = True
            elif kind == "wrong":
                self.reply(200, bytes([data[0] ^ 0xFF]) + data[1:])
            elif kind == "files" and rng and rng.startswith("bytes=") and rng.endswith("-"):
                start = int(rng[6:-1])
                if start >= len(data):
                    self.reply(416, b"", [("Content-Range", "bytes */%d" % len(data))])
                else:
                    self.reply(206, data[start:], [("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))])
            else:
                self.reply(200, data)
        finally:
            with lock:
                stats["active"] -= 1

    do_GET = do_HEAD = serve


loopback.serve_http(Handler)
