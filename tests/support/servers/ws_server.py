#!/usr/bin/env python3
# Loopback WebSocket server for the network tests, written from the protocol
# (no library): prints its port, logs "opcode fin length" of every frame it
# receives to the file given, and answers by path:
#   /echo      echoes each received frame back as one frame of the same opcode
#   /burst     on connect sends three text frames at once
#   /close     on connect sends a close frame
#   /malformed on connect sends a frame with a reserved opcode
#   /fragments on connect sends one message as two frames ("hel", "lo")
#   /big/N     on connect sends one binary frame of N bytes: byte i is i % 251
#   /announce/N on connect sends a binary frame header announcing N bytes,
#              then only its first 64 KiB
#   /protocol  on connect sends a text frame of the Sec-WebSocket-Protocol
#              header the client asked with ("" without one)
#   /reset     answers the handshake with a TCP reset
#   /bad-utf8  on connect sends a text frame that is no UTF-8
#   /split-utf8 on connect sends "h\u00e9" as two text frames, the second
#              byte of "\u00e9" in the second
#   /close/N   on connect sends a close frame with status N
#   /masked    on connect sends a masked text frame ("masked"), which only a
#              client may send
#   /text/HEX  on connect sends a text frame of the bytes in hex
#   /announce-text/N on connect sends a text frame header announcing N bytes,
#              then only its first two, C3 28, which are no UTF-8
#   /wrong-accept answers the handshake with the accept value of another key
#   /server-name on connect sends a text frame of the server name the TLS
#              client asked for ("(none)" without one)
#   /trickle/PATH answers as PATH, sending what it sends on connect one byte
#              at a time, each on its own
# The status of every close frame received is logged too, as "PATH STATUS"
# ("PATH none" without one), to the log file's name with ".close" added.
# Listens on 127.0.0.1 and, where the machine has it, on ::1 at the same
# port, so that a client connecting by the name "localhost" finds it at
# whichever address the name gives first.
# Serves until stdin closes. Usage: ws_server.py logfile [certfile keyfile]
import base64, binascii, errno, hashlib, socket, ssl, struct, sys, threading, time

import loopback

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
log_lock = threading.Lock()


def frame(opcode, payload, fin=True, mask=None):
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    bit = 0x80 if mask else 0
    if n < 126:
        head += bytes([bit | n])
    elif n < 65536:
        head += bytes([bit | 126]) + struct.pack("!H", n)
    else:
        head += bytes([bit | 127]) + struct.pack("!Q", n)
    if mask:
        head += mask
        payload = bytes(c ^ mask[i % 4] for i, c in enumerate(payload))
    return head + payload


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def accept_for(key):
    return base64.b64encode(hashlib.sha1(key.encode() + GUID).digest()).decode()


def sender(conn, trickle):
    """What sends the bytes of the connect: all at once, or each byte on its own
    (no delay from the socket, a pause after each). A client that failed the
    connection on the first of them may be gone before the rest: its Close
    frame is still read."""
    if trickle:
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def send(data):
        try:
            for piece in [data[i:i + 1] for i in range(len(data))] if trickle else [data]:
                conn.sendall(piece)
                if trickle:
                    time.sleep(0.005)
        except OSError:
            pass
    return send


def serve(conn, log, server_name):
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = conn.recv(4096)
        if not chunk:
            return
        request += chunk
    lines = request.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1]
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            headers[name.strip().lower()] = value.strip()
    if path == "/reset":
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        return
    accept = accept_for(headers["sec-websocket-key"])
    if path == "/wrong-accept":
        accept = accept_for(base64.b64encode(bytes(16)).decode())
    reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    reply += "Sec-WebSocket-Accept: %s\r\n" % accept
    if "sec-websocket-protocol" in headers:
        reply += "Sec-WebSocket-Protocol: %s\r\n" % headers["sec-websocket-protocol"].split(",")[0].strip()
    conn.sendall((reply + "\r\n").encode())
    # What is sent on connect goes by the path without its "/trickle".
    trickle = path.startswith("/trickle/")
    route, send = path[8:] if trickle else path, sender(conn, trickle)
    if route == "/burst":
        send(frame(1, b"one") + frame(1, b"two") + frame(1, b"three"))
    elif route == "/protocol":
        send(frame(1, headers.get("sec-websocket-protocol", "").encode()))
    elif route == "/server-name":
        send(frame(1, (server_name[0] or "(none)").encode()))
    elif route == "/close":
        send(frame(8, struct.pack("!H", 1000)))
    elif route == "/malformed":
        send(bytes([0x83, 3]) + b"bad")
    elif route == "/bad-utf8":
        send(frame(1, b"ok\xff\xfe"))
    elif route.startswith("/text/"):
        send(frame(1, binascii.unhexlify(route[6:])))
    elif route == "/split-utf8":
        send(frame(1, b"h\xc3", fin=False) + frame(0, b"\xa9"))
    elif route.startswith("/close/"):
        send(frame(8, struct.pack("!H", int(route[7:]))))
    elif route == "/masked":
        send(frame(1, b"masked", mask=b"\x12\x34\x56\x78"))
    elif route == "/fragments":
        send(frame(1, b"hel", fin=False) + frame(0, b"lo"))
    elif route.startswith("/big/"):
        n = int(route[5:])
        send(frame(2, (bytes(range(251)) * (n // 251 + 1))[:n]))
    elif route.startswith("/announce/"):
        send(bytes([0x82, 127]) + struct.pack("!Q", int(route[10:])) + bytes(65536))
    elif route.startswith("/announce-text/"):
        send(bytes([0x81, 127]) + struct.pack("!Q", int(route[15:])) + b"\xc3\x28")
    while True:
        b0, b1 = read_exact(conn, 2)
        opcode, fin, n = b0 & 0x0F, b0 >> 7, b1 & 0x7F
        if n == 126:
            n = struct.unpack("!H", read_exact(conn, 2))[0]
        elif n == 127:
            n = struct.unpack("!Q", read_exact(conn, 8))[0]
        mask = read_exact(conn, 4) if b1 & 0x80 else b"\0\0\0\0"
        payload = bytes(c ^ mask[i % 4] for i, c in enumerate(read_exact(conn, n)))
        with log_lock:
            log.write("%d %d %d\n" % (opcode, fin, n))
            log.flush()
        if opcode == 8:
            with log_lock:
                status = str(struct.unpack("!H", payload[:2])[0]) if len(payload) >= 2 else "none"
                closes.write("%s %s\n" % (path, status))
                closes.flush()
            conn.sendall(frame(8, payload[:2]))
            return
        if route == "/echo" and opcode in (0, 1, 2):
            conn.sendall(frame(opcode, payload, fin=bool(fin)))


def client(conn, log):
    # The name the TLS client asked for, as its hello gave it.
    server_name = [None]
    try:
        if len(sys.argv) == 4:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(sys.argv[2], sys.argv[3])

            def heard(_socket, name, _context):
                server_name[0] = name
            context.sni_callback = heard
            conn = context.wrap_socket(conn, server_side=True)
        serve(conn, log, server_name)
    except (EOFError, OSError, KeyError, IndexError, ValueError, ssl.SSLError):
        pass
    finally:
        conn.close()


log = open(sys.argv[1], "w")
closes = open(sys.argv[1] + ".close", "w")


def listeners():
    """A listener on 127.0.0.1 at a free port, and one on ::1 at the same
    port unless the machine has no ::1; another port when that one is taken there."""
    for _ in range(20):
        v4 = socket.socket()
        v4.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        v4.bind(("127.0.0.1", 0))
        port = v4.getsockname()[1]
        try:
            v6 = socket.socket(socket.AF_INET6)
        except OSError:
            return [v4]
        try:
            v6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            v6.bind(("::1", port))
            return [v4, v6]
        except OSError as error:
            v6.close()
            if error.errno != errno.EADDRINUSE:
                return [v4]
            v4.close()
    raise OSError("no port free on both loopback addresses")


sockets = listeners()
for listener in sockets:
    listener.listen(16)


def accept_loop(listener):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=client, args=(conn, log), daemon=True).start()


def accept_all():
    for listener in sockets[1:]:
        threading.Thread(target=accept_loop, args=(listener,), daemon=True).start()
    accept_loop(sockets[0])


loopback.run_until_stdin_closes(sockets[0].getsockname()[1], accept_all)
