#!/usr/bin/env python3
"""Writes ktFirePngData.cpp, the built-in particle texture (__firePngData,
declared in kite/2d/particles/ktFirePngData.h); the build runs it into the
build tree.

The image is 32 x 32 pixels, 8-bit RGBA: a white disc whose alpha falls
smoothly from opaque at the centre to clear at a radius of 16 pixels, so that
a particle takes its colour from its vertices and blends out at its edge.

Usage: tools/gen_fire_png.py OUTPUT.cpp
"""
import sys

import embedded_png
from embedded_png import chunk, rgba_head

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


if __name__ == "__main__":
    sys.exit(embedded_png.main("tools/gen_fire_png.py", "kite/2d/particles/ktFirePngData.h", "__firePngData",
                               "kt_fire_png_len", png))
