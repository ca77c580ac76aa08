#!/usr/bin/env python3
"""Writes the three images the shader filters name, all from code, byte for
byte the same on every run:
    helloworld.png  the mask filter's picture: a sky that darkens upward,
                    green hills and a yellow sun (32 x 32)
    mask10.png      the mask of the mask and test filters: an opaque white
                    disc of radius 10 in the middle, clear around it (32 x 32)
    dirt.png        the test filter's second image: brown speckled earth
                    (32 x 32)
Run from anywhere:
    python3 tools/make_filter_images.py [OUTPUT_FOLDER]
(default: tests/data/app/filters, where the filter tests find them through
their search path).
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "tests", "data", "app", "filters")
SIZE = 32


def write_png(path, width, height, pixel):
    """An 8-bit RGBA PNG of pixel(x, y) -> (r, g, b, a), row 0 at the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no row filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


def helloworld(x, y):
    # The sun: a disc of radius 5 around (23, 8).
    if (x - 23) ** 2 + (y - 8) ** 2 <= 25:
        return (250, 220, 40, 255)
    # Hills: below a gentle wave.
    if y >= 22 + (3 if (x // 8) % 2 else 0):
        return (50, 160 + (x * 2) % 40, 60, 255)
    return (90 + y * 3, 140 + y * 2, 230, 255)


def mask10(x, y):
    # Pixel centres within 10 of the image's centre.
    inside = (x + 0.5 - SIZE / 2) ** 2 + (y + 0.5 - SIZE / 2) ** 2 <= 100
    return (255, 255, 255, 255 if inside else 0)


def dirt(x, y):
    # A fixed hash of the position speckles the brown.
    h = (x * 73856093 ^ y * 19349663) & 0xFFFF
    h = (h * 2654435761) >> 24 & 0xFF
    shade = h % 48
    return (110 + shade, 75 + shade // 2, 40 + shade // 3, 255)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, pixel in (("helloworld.png", helloworld), ("mask10.png", mask10), ("dirt.png", dirt)):
        write_png(os.path.join(out, name), SIZE, SIZE, pixel)


if __name__ == "__main__":
    main()
