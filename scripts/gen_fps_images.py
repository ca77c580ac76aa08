#!/usr/bin/env python3
"""Writes kite/2d/ktFPSImages.cpp: the character map of the statistics display.

The image is 999 x 54 pixels, 8-bit RGBA. Its first row holds 12 x 32 cells
for the characters from "." (46) upward; "." "/" "0" to "9" ":" and the letters
of "GL calls" and "GL verts" are drawn from
5 x 7 bitmaps, each bitmap pixel 2 wide and 4 high, in opaque white on a clear
ground. The file is padded with a tEXt "Comment" chunk before IEND to exactly
28,127 bytes, the length the engine expects of it.

Usage: scripts/gen_fps_images.py [output.cpp]
"""
import os
import sys

from embedded_png import chunk, rgba_head, write_cpp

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
        raise SystemExit("image data too large to pad to %d bytes" % TARGET_LEN)
    text = (note * (room // len(note) + 1))[:room]
    data = head + chunk(b"tEXt", keyword + text) + tail
    assert len(data) == TARGET_LEN
    return data


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "kite", "2d", "ktFPSImages.cpp")
    write_cpp(out, "gen_fps_images.py", "2d/ktFPSImages.h", "kt_fps_images_png", "kt_fps_images_len", png())

if __name__ == "__main__":
    main()
