#!/usr/bin/env python3
# Loopback HTTP(S) server for the network tests: prints its port, then serves
# until stdin closes. Usage: http_server.py [certfile keyfile | --host address]
import gzip, socket, struct, sys, time, zlib

import loopback

# 4 MiB of zeros in about 4 KB: a body whose decoded size is what counts.
GZIP_BODY = gzip.compress(bytes(4 << 20))


class Handler(loopback.Handler):
    def stream(self, chunk, pause, limit):
        # Writes until the client goes, at most limit bytes or 20 seconds.
        self.close_connection = True
        sent, deadline = 0, time.monotonic() + 20
        try:
            while sent < limit and time.monotonic() < deadline:
                self.wfile.write(chunk)
                self.wfile.flush()
                sent += len(chunk)
                if pause:
                    time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = self.path
        if path.startswith("/status/"):
            self.reply(int(path[8:]), b"status body")
        elif path == "/redirect":
            self.reply(302, b"", [("Location", "/echo")])
        elif path == "/redirect-ftp":
            self.reply(302, b"", [("Location", "ftp://127.0.0.1/x")])
        elif path.startswith("/big/"):
            n = int(path[5:])
            self.reply(200, bytes((i * 7) % 251 for i in range(n)))
        elif path == "/zero":
            self.reply(200, b"ab\x00cd")
        elif path == "/bytes":
            self.reply(200, b"\x00\xff\n")
        elif path == "/doc.json":
            self.reply(200, b'{"name": "kite", "sizes": [1, 2, 3]}', [("Content-Type", "application/json")])
        elif path == "/reset":
            # The request read, the connection is reset: no answer at all.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
        elif path == "/slow":
            time.sleep(4)
            self.reply(200, b"late")
        elif path == "/cookies/set":
            self.reply(200, b"set", [("Set-Cookie", "a=1; Path=/"), ("Set-Cookie", "b=2; Path=/; Secure"),
                                     ("Set-Cookie", "evil=1; Domain=example.com")])
        elif path == "/cookies/address":
            # Domains an address server may try: its own address, and tails
            # shared with other addresses.
            self.reply(200, b"set", [("Set-Cookie", "own=1; Path=/"),
                                     ("Set-Cookie", "exact=1; Path=/; Domain=127.0.0.1"),
                                     ("Set-Cookie", "tail=1; Path=/; Domain=0.1"),
                                     ("Set-Cookie", "dotted=1; Path=/; Domain=.0.0.1")])
        elif path == "/huge":
            # Announces 3 GiB, then sends about 1 MB a second.
            self.send_response(200)
            self.send_header("Content-Length", str(3 << 30))
            self.end_headers()
            self.stream(bytes(65536), 0.05, 3 << 30)
        elif path == "/endless":
            # No length at all: the body ends when the connection does.
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.stream(bytes(65536), 0, 64 << 20)
        elif path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.stream(b"x", 0.1, 100)
        elif path == "/gzip":
            self.reply(200, GZIP_BODY, [("Content-Encoding", "gzip")])
        elif path.startswith("/encoded/") or path == "/negotiate":
            # A text naming the Accept-Encoding heard, in the encoding the
            # path names whatever was asked, or for /negotiate in the first of
            # gzip and deflate the request offers (plain when it offers none).
            heard = self.headers.get("Accept-Encoding", "")
            if path == "/negotiate":
                offered = [name.split(";")[0].strip() for name in heard.split(",")]
                coding = next((name for name in offered if name in ("gzip", "deflate")), "")
            else:
                coding = path[9:]
            text = ("plain text; accept-encoding: %s" % heard).encode()
            body = gzip.compress(text) if coding == "gzip" else zlib.compress(text) if coding == "deflate" else text
            self.reply(200, body, [("Content-Encoding", coding)] if coding else [])
        elif path == "/malformed":
            self.wfile.write(b"THIS IS NOT HTTP\r\n\r\n")
            self.wfile.flush()
            self.close_connection = True
        else:
            text = "%s %s\n" % (self.command, path)
            for name, value in self.headers.items():
                text += "%s: %s\n" % (name, value)
            self.reply(200, text.encode() + b"\n" + body, [("X-First", "1"), ("X-Second", "2")])

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = handle_any


if len(sys.argv) == 3 and sys.argv[1] == "--host":
    loopback.serve_http(Handler, host=sys.argv[2])
elif len(sys.argv) == 3:
    loopback.serve_http(Handler, sys.argv[1], sys.argv[2])
else:
    loopback.serve_http(Handler)
