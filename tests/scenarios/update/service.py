#!/usr/bin/env python3
"""The update scenario's package server on 127.0.0.1: GET /package.zip gives
the update package (the start archive of versions/2 and a note, as res/
files), its address reaching kite-app as KITE_SCENARIO_UPDATE_URL. Once
kite-app has ended, the paths asked for are told."""
import http.server
import io
import os
import sys
import threading
import zipfile

# The start archives are made as the bundle's are; no cache beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_assets  # noqa: E402

asked = []


def package(work):
    start = os.path.join(work, "package-start.zip")
    make_assets.write_start_archive(start, "2")
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        # Folder entries before the files in them, as zip tools write them:
        # the installer makes folders from those only.
        archive.writestr("res/", "")
        archive.writestr("res/lib64/", "")
        archive.write(start, "res/lib64/start.zip")
        archive.writestr("res/notes.txt", "build 2\n")
    return data.getvalue()


def main(work):
    body = package(work)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            asked.append(self.path)
            if self.path != "/package.zip":
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("KITE_SCENARIO_UPDATE_URL=http://127.0.0.1:%d/package.zip" % server.server_address[1])
    print("", flush=True)
    sys.stdin.read()
    print("package server asked for: %s" % (" ".join(asked) or "nothing"))


if __name__ == "__main__":
    main(sys.argv[1])
