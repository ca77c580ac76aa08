#!/usr/bin/env python3
# Loopback WebSocket echo server made with Debian's python3-websockets (a
# library implementation, for the client's interoperability): prints its
# port, echoes every message back as it came (text as text, bytes as bytes),
# answers a text "close" with a close of code 4000 and reason "asked", and
# serves until stdin closes. Usage: websockets_echo.py
import asyncio
import sys

import websockets


async def echo(socket, path=None):
    async for message in socket:
        if message == "close":
            await socket.close(4000, "asked")
            return
        await socket.send(message)


async def main():
    async with websockets.serve(echo, "127.0.0.1", 0, max_size=None) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        loop = asyncio.get_running_loop()
        await loop.run_in_executor(None, sys.stdin.read)


asyncio.run(main())
