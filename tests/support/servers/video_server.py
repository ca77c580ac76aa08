#!/usr/bin/env python3
# Loopback HTTP(S) server of the video stream tests: prints its port, then
# serves the files of a folder until stdin closes.
# Usage: video_server.py folder [certfile keyfile]
#   /files/NAME       the file, honouring "Range: bytes=N-" (206) as a video
#                     server does
#   /redirect/N/NAME  N redirects in a row, the last to /files/NAME
#   /to-file/NAME     a redirect to the file's own file: URL
#   /list/NAME        an HLS playlist of one segment: /files/NAME
#   /list-at/PORT/NAME  the same, its segment on 127.0.0.1:PORT (the
#                     server's own scheme)
#   /file-list/NAME   an HLS playlist of one segment: the file's file: URL
#   /cut/NAME         announces the whole file, sends its first third, closes
#   /stall/NAME       announces the whole file, sends its first third, then
#                     nothing more while the client stays (at most 30 s)
#   /stall-open       reads the request and answers nothing (at most 30 s)
import os
import select
import sys
import time

import loopback

# How long a stalling answer holds its connection at most.
STALL_LIMIT = 30


def file_url(root, name):
    return "file://" + os.path.join(os.path.abspath(root), name)


def playlist(segment):
    return ("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
            "#EXTINF:10.0,\n%s\n#EXT-X-ENDLIST\n" % segment).encode()


def handler_for(root, scheme):
    class Handler(loopback.Handler):
        def hold(self):
            # Sends nothing more until the client goes or the limit passes.
            self.close_connection = True
            deadline = time.monotonic() + STALL_LIMIT
            while time.monotonic() < deadline:
                readable, _, _ = select.select([self.connection], [], [], 0.1)
                try:
                    if readable and not self.connection.recv(4096):
                        return
                except OSError:
                    return

        def serve(self):
            parts = self.path.split("/")
            if self.path == "/stall-open":
                self.hold()
                return
            if len(parts) == 4 and parts[1] == "list-at" and parts[2].isdigit():
                segment = "%s://127.0.0.1:%s/files/%s" % (scheme, parts[2], parts[3])
                self.reply(200, playlist(segment), [("Content-Type", "application/vnd.apple.mpegurl")])
                return
            if len(parts) == 4 and parts[1] == "redirect" and parts[2].isdigit():
                hops, name = int(parts[2]), parts[3]
                target = "/redirect/%d/%s" % (hops - 1, name) if hops > 1 else "/files/" + name
                self.reply(302, b"", [("Location", target)])
                return
            if len(parts) != 3 or parts[1] not in ("files", "to-file", "list", "file-list", "cut", "stall"):
                self.reply(404, b"no such path")
                return
            kind, name = parts[1], parts[2]
            path = os.path.join(root, name)
            if ".." in name or not os.path.isfile(path):
                self.reply(404, b"missing")
                return
            if kind == "to-file":
                self.reply(302, b"", [("Location", file_url(root, name))])
                return
            if kind in ("list", "file-list"):
                segment = "/files/" + name if kind == "list" else file_url(root, name)
                self.reply(200, playlist(segment), [("Content-Type", "application/vnd.apple.mpegurl")])
                return
            data = open(path, "rb").read()
            if kind in ("cut", "stall"):
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[: len(data) // 3])
                self.wfile.flush()
                if kind == "stall":
                    self.hold()
                self.close_connection = True
                return
            rng = self.headers.get("Range") or ""
            start = int(rng[6:-1]) if rng.startswith("bytes=") and rng.endswith("-") and rng[6:-1].isdigit() else -1
            if start < 0:
                self.reply(200, data, [("Accept-Ranges", "bytes")])
            elif start >= len(data):
                self.reply(416, b"", [("Content-Range", "bytes */%d" % len(data))])
            else:
                self.reply(206, data[start:], [("Accept-Ranges", "bytes"),
                                               ("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))])

        do_GET = do_HEAD = serve

    return Handler


if __name__ == "__main__":
    if len(sys.argv) == 4:
        loopback.serve_http(handler_for(sys.argv[1], "https"), sys.argv[2], sys.argv[3])
    else:
        loopback.serve_http(handler_for(sys.argv[1], "http"))
