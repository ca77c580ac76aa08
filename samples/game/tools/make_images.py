#!/usr/bin/env python3
"""Draws the sample game's images (res/images/*.png) from code, so the
bundle holds nothing made elsewhere. Run from anywhere:
    python3 samples/game/tools/make_images.py [OUTPUT_FOLDER]
(default: samples/game/res/images).
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "res", "images")


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def output_folder(argv, default):
    """The folder a tool writes to: its first argument, else its default;
    made when missing."""
    out = os.path.abspath(argv[1] if len(argv) > 1 else default)
    os.makedirs(out, exist_ok=True)
    return out


def write_text(path, text):
    """Writes a text file in UTF-8 with line feeds, the same on every host."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def kite(x, y, size=64):
    # A diamond with a darker cross, on a clear background.
    cx, cy = size / 2 - 0.5, size / 2 - 0.5
    dx, dy = abs(x - cx), abs(y - cy) * 0.8
    if dx + dy > size / 2 - 2:
        return (0, 0, 0, 0)
    if abs(x - cx) < 1.5 or abs(y - cy * 0.8) < 1.5:
        return (150, 40, 40, 255)
    return (230, 80, 60, 255) if (x < cx) == (y < cy) else (250, 200, 60, 255)


def sky(x, y, size=32):
    # A vertical gradient tile from dusk violet to deep blue.
    t = y / (size - 1)
    return (int(70 - 50 * t), int(40 - 10 * t), int(90 - 30 * t), 255)


def sun(x, y, size=64):
    # A sun with a paler core and eight rays, so that its turning shows.
    cx = cy = size / 2 - 0.5
    r = math.hypot(x - cx, y - cy)
    if r < 9:
        return (255, 240, 172, 255)
    if r < 18:
        return (255, 190, 60, 255)
    angle = math.degrees(math.atan2(y - cy, x - cx)) % 45
    if 20 <= r <= 31 and min(angle, 45 - angle) <= 20 * (31 - r) / 11 * 0.5:
        return (255, 170, 50, 255)
    return (0, 0, 0, 0)


def cloud(x, y, width=96, height=48):
    # Three overlapping puffs of plain white.
    puffs = ((30, 30, 18), (50, 22, 22), (70, 30, 18))
    for cx, cy, r in puffs:
        if math.hypot(x - cx, y - cy) <= r:
            return (250, 250, 255, 255)
    if 12 <= x <= 84 and 30 <= y <= 46:
        return (250, 250, 255, 255)
    return (0, 0, 0, 0)


def star(x, y, size=24):
    # A four-pointed star, bright yellow with a white centre.
    cx = cy = size / 2 - 0.5
    dx, dy = abs(x - cx), abs(y - cy)
    if dx * dy > 6 or dx + dy > size / 2:
        return (0, 0, 0, 0)
    if dx + dy < 3:
        return (255, 255, 255, 255)
    return (255, 230, 40, 255)


def crate(x, y, size=16):
    # A wooden box with a dark rim: what a touch drops from the sky.
    if x < 1 or y < 1 or x > size - 2 or y > size - 2:
        return (70, 40, 10, 255)
    return (170, 110, 50, 255)


def button(x, y, width=96, height=32, fill=(40, 110, 200)):
    # A rounded bar with a light rim: the restart button (pressed: darker).
    r = 8
    cx = min(max(x, r), width - 1 - r)
    cy = min(max(y, r), height - 1 - r)
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return (0, 0, 0, 0)
    if d > r - 2 or x < 2 or y < 2 or x > width - 3 or y > height - 3:
        return (230, 240, 255, 255)
    return fill + (255,)


def button_pressed(x, y):
    return button(x, y, fill=(20, 60, 120))


def main(out=OUT):
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "kite.png"), 64, 64, kite)
    write_png(os.path.join(out, "sky.png"), 32, 32, sky)
    write_png(os.path.join(out, "sun.png"), 64, 64, sun)
    write_png(os.path.join(out, "cloud.png"), 96, 48, cloud)
    write_png(os.path.join(out, "star.png"), 24, 24, star)
    write_png(os.path.join(out, "crate.png"), 16, 16, crate)
    write_png(os.path.join(out, "button.png"), 96, 32, button)
    write_png(os.path.join(out, "button-pressed.png"), 96, 32, button_pressed)


if __name__ == "__main__":
    main(*sys.argv[1:2])
