#!/usr/bin/env python3
"""The video stream scenario's servers and sound device: the bundle's clips
(DIR/bundle/res/video) served on 127.0.0.1 by the video tests' loopback
server over HTTP (KITE_SCENARIO_HTTP_PORT) and over HTTPS with a
self-signed certificate, which no one trusts (KITE_SCENARIO_HTTPS_PORT);
the audio scenario's wave-file writer as the sound device, whose stretches
of sound are told once kite-app has ended."""
import os
import ssl
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "audio"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support", "servers"))
import service as audio_service  # noqa: E402
import loopback  # noqa: E402
import video_server  # noqa: E402


def serve(root, scheme, work):
    server = loopback.Server(("127.0.0.1", 0), video_server.handler_for(root, scheme))
    if scheme == "https":
        cert, key = os.path.join(work, "server.pem"), os.path.join(work, "server.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main(work):
    root = os.path.join(work, "bundle", "res", "video")
    print("KITE_SCENARIO_HTTP_PORT=%d" % serve(root, "http", work))
    print("KITE_SCENARIO_HTTPS_PORT=%d" % serve(root, "https", work))
    mix, environment = audio_service.settings(work)
    for line in environment:
        print(line)
    print("", flush=True)
    sys.stdin.read()
    audio_service.tell_heard(mix)


if __name__ == "__main__":
    main(sys.argv[1])
