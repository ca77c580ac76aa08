"""What the loopback test servers share: each prints its port on one line,
serves on 127.0.0.1 (or another loopback address) until its stdin closes, then ends."""
import http.server
import socketserver
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    """HTTP/1.1 with keep-alive and no request log."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=(), length=None):
        # length announces another size than the body's (a transfer cut short).
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        # A client that hangs up early (as the bounded ones do) is no fault.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def run_until_stdin_closes(port, loop):
    """Prints port, runs loop on a daemon thread and returns when stdin closes."""
    print(port, flush=True)
    threading.Thread(target=loop, daemon=True).start()
    sys.stdin.read()


def serve_http(handler, certfile=None, keyfile=None, host="127.0.0.1"):
    """Serves handler over HTTP, or HTTPS with the certificate and key given,
    on host (a loopback address)."""
    server = Server((host, 0), handler)
    if certfile:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certfile, keyfile)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    run_until_stdin_closes(server.server_address[1], server.serve_forever)
    server.shutdown()
