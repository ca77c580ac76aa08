#!/usr/bin/env python3
"""Writes ktFPSImages.cpp, the character map of the statistics display
(kt_fps_images_png, declared in kite/director/ktFPSImages.h); the build runs it
into the build tree.

The image is 999 x 54 pixels, 8-bit RGBA. Its first row holds 12 x 32 cells
for the characters from "." (46) upward; "." "/" "0" to "9" ":" and the letters
of "GL calls" and "GL verts" are drawn from the 5 x 7 bitmaps below, each
bitmap pixel 2 wide and 4 high, in opaque white on a clear ground. The file is padded with a tEXt "Comment" chunk before IEND to exactly
28,127 bytes, the length the engine expects of it.

Usage: tools/gen_fps_images.py OUTPUT.cpp
"""
import sys

import embedded_png
from embedded_png import chunk, rgba_head

WIDTH, HEIGHT = 999, 54
CELL_W, CELL_H = 12, 32
FIRST_CHAR = ord(".")
TARGET_LEN = 28127

GLYPHS = {
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    "/": ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    ":": [".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "c": [".....", ".....", ".###.", "#....", "#....", "#...#", ".###."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
}
SCALE_X, SCALE_Y = 2, 4
OFFSET_X, OFFSET_Y = 1, 2


def pixels():
    rows = [bytearray(WIDTH * 4) for _ in range(HEIGHT)]
    for ch, bitmap in GLYPHS.items():
        cell_x = (ord(ch) - FIRST_CHAR) * CELL_W
        for gy, line in enumerate(bitmap):
            for gx, bit in enumerate(line):
                if bit != "#":
                    continue
                for dy in range(SCALE_Y):
                    for dx in range(SCALE_X):
                        x = cell_x + OFFSET_X + gx * SCALE_X + dx
                        y = OFFSET_Y + gy * SCALE_Y + dy
                        rows[y][x * 4:x * 4 + 4] = b"\xff\xff\xff\xff"
    return rows


def png():
    raw = b"".join(b"\x00" + bytes(row) for row in pixels())
    head = rgba_head(WIDTH, HEIGHT, raw)
    tail = chunk(b"IEND", b"")
    keyword = b"Comment\x00"
    note = b"Kite statistics character map. "
    room = TARGET_LEN - len(head) - len(tail) - 12 - len(keyword)
    if room < len(note):
        raise ValueError("image data too large to pad to %d bytes" % TARGET_LEN)
    text = (note * (room // len(note) + 1))[:room]
    data = head + chunk(b"tEXt", keyword + text) + tail
    assert len(data) == TARGET_LEN
    return data


if __name__ == "__main__":
    sys.exit(embedded_png.main("tools/gen_fps_images.py", "kite/director/ktFPSImages.h", "kt_fps_images_png",
                               "kt_fps_images_len", png))
