#!/usr/bin/env python3
"""The network scenario's servers, on 127.0.0.1 at ports the system picks:
an HTTP server (GET /greeting gives a JSON text, POST /echo gives back the
body it was sent, upper-cased), a WebSocket server answering each text
message with "echo: " and the message, and a game server sending back each
byte it is sent. Their ports reach kite-app as KITE_SCENARIO_HTTP_PORT,
KITE_SCENARIO_WEBSOCKET_PORT and KITE_SCENARIO_GAME_PORT. Once kite-app has
ended, what each server heard is told, in the order heard."""
import base64
import hashlib
import http.server
import socket
import socketserver
import struct
import sys
import threading

heard = {"http": [], "websocket": [], "game": []}
lock = threading.Condition()
# Connections of the WebSocket and game servers not ended yet.
open_connections = [0]


def hear(server, what):
    with lock:
        heard[server].append(what)


class HttpHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def reply(self, kind, body):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        hear("http", "GET " + self.path)
        if self.path == "/greeting":
            self.reply("application/json", b'{"greeting": "hello", "from": "kite"}')
        else:
            self.send_error(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        hear("http", "POST %s %s" % (self.path, body.decode("utf-8", "replace")))
        self.reply("text/plain", body.upper())

    def log_message(self, *args):
        pass


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        part = connection.recv(count - len(data))
        if not part:
            raise EOFError
        data += part
    return data


def websocket_frame(opcode, payload):
    head = bytes([0x80 | opcode])
    if len(payload) < 126:
        head += bytes([len(payload)])
    else:
        head += bytes([126]) + struct.pack(">H", len(payload))
    return head + payload


class WebSocketHandler(socketserver.BaseRequestHandler):
    def handle(self):
        connection = self.request
        request = b""
        while b"\r\n\r\n" not in request:
            part = connection.recv(4096)
            if not part:
                return
            request += part
        key = ""
        for line in request.decode("latin-1").split("\r\n"):
            name, _, value = line.partition(":")
            if name.strip().lower() == "sec-websocket-key":
                key = value.strip()
        accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
        connection.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        hear("websocket", "open")
        try:
            while True:
                first, second = read_exactly(connection, 2)
                opcode, length = first & 0x0F, second & 0x7F
                if length == 126:
                    length = struct.unpack(">H", read_exactly(connection, 2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", read_exactly(connection, 8))[0]
                mask = read_exactly(connection, 4) if second & 0x80 else b"\0\0\0\0"
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(read_exactly(connection, length)))
                if opcode == 1:
                    hear("websocket", "text " + payload.decode("utf-8", "replace"))
                    connection.sendall(websocket_frame(1, b"echo: " + payload))
                elif opcode == 8:
                    hear("websocket", "close")
                    connection.sendall(websocket_frame(8, payload[:2]))
                    return
                else:
                    hear("websocket", "opcode %d" % opcode)
        except (EOFError, OSError):
            hear("websocket", "ended without a close")


class GameHandler(socketserver.BaseRequestHandler):
    def handle(self):
        hear("game", "connected")
        total = 0
        while True:
            data = self.request.recv(4096)
            if not data:
                break
            total += len(data)
            self.request.sendall(data)
        hear("game", "closed after %d bytes" % total)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def process_request_thread(self, request, client_address):
        with lock:
            open_connections[0] += 1
        try:
            socketserver.ThreadingTCPServer.process_request_thread(self, request, client_address)
        finally:
            with lock:
                open_connections[0] -= 1
                lock.notify_all()


def serve(handler):
    server = (http.server.ThreadingHTTPServer if handler is HttpHandler else Server)(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    print("KITE_SCENARIO_HTTP_PORT=%d" % serve(HttpHandler))
    print("KITE_SCENARIO_WEBSOCKET_PORT=%d" % serve(WebSocketHandler))
    print("KITE_SCENARIO_GAME_PORT=%d" % serve(GameHandler))
    print("", flush=True)
    sys.stdin.read()
    with lock:
        # What the app closed as it ended is heard by now or soon after.
        lock.wait_for(lambda: open_connections[0] == 0, timeout=5)
        for server in ("http", "websocket", "game"):
            print("%s server heard: %s" % (server, "; ".join(heard[server]) or "nothing"))


if __name__ == "__main__":
    main()
