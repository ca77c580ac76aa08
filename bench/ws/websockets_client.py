#!/usr/bin/env python3
# The Python side of the WebSocket benchmark: a python3-websockets client on
# the loopback echo server. Prints the mean round trip of count single
# messages in microseconds, then the messages a second of a burst of count
# messages echoed back. Usage: websockets_client.py port count
import asyncio
import sys
import time

import websockets


async def main(port, count):
    async with websockets.connect("ws://127.0.0.1:%d/" % port, max_size=None) as socket:
        start = time.perf_counter()
        for _ in range(count):
            await socket.send("ping")
            await socket.recv()
        round_trip = (time.perf_counter() - start) / count
        start = time.perf_counter()
        for _ in range(count):
            await socket.send("ping")
        for _ in range(count):
            await socket.recv()
        rate = count / (time.perf_counter() - start)
    print("%f %f" % (round_trip * 1e6, rate), flush=True)


asyncio.run(main(int(sys.argv[1]), int(sys.argv[2])))
