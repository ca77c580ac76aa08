#!/usr/bin/env python3
# Loopback file server for the update tests: prints its port, then serves the
# files of a folder until stdin closes, over HTTPS when a certificate and its
# key follow the folder. Usage: package_server.py <folder> [certfile keyfile]
#   /files/<name>  the file, with byte ranges ("Range: bytes=N-")
#   /drop/<name>   announces the whole file, sends half of it, closes
#   /slow/<name>   sends the headers, then nothing for 30 s
#   /count         the number of requests served so far
import os, sys, threading, time

import loopback

root = sys.argv[1]
lock = threading.Lock()
requests = [0]


class Handler(loopback.Handler):
    def do_GET(self):
        with lock:
            requests[0] += 1
            count = requests[0]
        kind, _, name = self.path.lstrip("/").partition("/")
        if kind == "count":
            self.reply(200, str(count - 1).encode())
            return
        path = os.path.join(root, os.path.basename(name.split("?")[0]))
        if not os.path.isfile(path):
            self.reply(404, b"not found")
            return
        data = open(path, "rb").read()
        if kind == "drop":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif kind == "slow":
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
        elif self.headers.get("Range", "").startswith("bytes="):
            start = int(self.headers["Range"][6:].split("-")[0])
            self.reply(206, data[start:], [("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))])
        else:
            self.reply(200, data)


loopback.serve_http(Handler, *sys.argv[2:4])
