#!/usr/bin/env python3
"""Writes kite/2d/particles/ktFirePngData.cpp: the built-in particle texture.

The image is 32 x 32 pixels, 8-bit RGBA: a white disc whose alpha falls
smoothly from opaque at the centre to clear at a radius of 16 pixels, so that
a particle takes its colour from its vertices and blends out at its edge.

Usage: scripts/gen_fire_png.py [output.cpp]
"""
import os
import sys

from embedded_png import chunk, rgba_head, write_cpp

SIZE = 32


def pixels():
    rows = []
    centre = (SIZE - 1) / 2.0
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5 / (SIZE / 2.0)
            fall = max(0.0, 1.0 - d)
            alpha = int(round(255 * fall * fall * (3 - 2 * fall)))
            row += bytes((255, 255, 255, alpha))
        rows.append(row)
    return rows


def png():
    raw = b"".join(b"\x00" + bytes(row) for row in pixels())
    return rgba_head(SIZE, SIZE, raw) + chunk(b"IEND", b"")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "kite", "2d", "ktFirePngData.cpp")
    write_cpp(out, "gen_fire_png.py", "2d/ktFirePngData.h", "__firePngData", "kt_fire_png_len", png())

if __name__ == "__main__":
    main()
