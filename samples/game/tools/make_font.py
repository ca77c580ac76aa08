#!/usr/bin/env python3
"""Writes the sample game's score font, a bitmap font in the BMFont text
format (score.fnt) and its page image (score.png), byte for byte the same on
every run. Run from anywhere:
    python3 samples/game/tools/make_font.py [OUTPUT_FOLDER]
(default: samples/game/res/fonts).

The glyphs come from a bold pixel font drawn here, 5 x 7 cells each drawn
as a 3 x 3 block: gold, lighter at the top, with a dark rim so the score reads
over the sky and the grass. It holds the digits, a space, a colon and the
letters of "Crates" and "Score".
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
from make_images import output_folder, write_png, write_text  # noqa: E402  (the sample's file writers)

DEFAULT_OUT = os.path.join(HERE, "..", "res", "fonts")

# Each glyph: seven rows of cells ("#" drawn), five wide unless narrower.
GLYPHS = {
    "0": [".###.", "##.##", "##.##", "##.##", "##.##", "##.##", ".###."],
    "1": [".##..", "###..", ".##..", ".##..", ".##..", ".##..", "####."],
    "2": [".###.", "##.##", "...##", "..##.", ".##..", "##...", "#####"],
    "3": ["####.", "...##", "...##", ".###.", "...##", "...##", "####."],
    "4": ["..##.", ".###.", "##.#.", "##.#.", "#####", "...#.", "...#."],
    "5": ["#####", "##...", "####.", "...##", "...##", "##.##", ".###."],
    "6": [".###.", "##...", "##...", "####.", "##.##", "##.##", ".###."],
    "7": ["#####", "...##", "...##", "..##.", ".##..", ".##..", ".##.."],
    "8": [".###.", "##.##", "##.##", ".###.", "##.##", "##.##", ".###."],
    "9": [".###.", "##.##", "##.##", ".####", "...##", "...##", ".###."],
    ":": ["..", "##", "##", "..", "##", "##", ".."],
    "C": [".####", "##...", "##...", "##...", "##...", "##...", ".####"],
    "S": [".####", "##...", "##...", ".###.", "...##", "...##", "####."],
    "a": [".....", ".....", ".###.", "...##", ".####", "##.##", ".####"],
    "c": [".....", ".....", ".####", "##...", "##...", "##...", ".####"],
    "e": [".....", ".....", ".###.", "##.##", "#####", "##...", ".####"],
    "o": [".....", ".....", ".###.", "##.##", "##.##", "##.##", ".###."],
    "r": [".....", ".....", "##.##", "####.", "##...", "##...", "##..."],
    "s": [".....", ".....", ".####", "##...", ".###.", "...##", "####."],
    "t": [".##..", ".##..", "####.", ".##..", ".##..", ".##..", "..###"],
}
CELL = 3
RIM = 1
ROWS = 7
GLYPH_HEIGHT = ROWS * CELL + 2 * RIM
SPACE_ADVANCE = 4 * CELL
GAP = CELL  # between letters
PAGE_WIDTH, PAGE_HEIGHT = 128, 128

RIM_COLOUR = (60, 30, 10, 255)
TOP_COLOUR = (255, 236, 130)
BOTTOM_COLOUR = (240, 150, 30)


def glyph_width(rows):
    return len(rows[0]) * CELL + 2 * RIM


def drawn(rows, x, y):
    """Whether the glyph's cell under image pixel (x, y) is drawn."""
    cx, cy = (x - RIM) // CELL, (y - RIM) // CELL
    if x < RIM or y < RIM or cy >= ROWS or cx >= len(rows[0]):
        return False
    return rows[cy][cx] == "#"


def glyph_pixel(rows, x, y):
    if drawn(rows, x, y):
        t = (y - RIM) / (ROWS * CELL - 1)
        return tuple(int(round(a + (b - a) * t)) for a, b in zip(TOP_COLOUR, BOTTOM_COLOUR)) + (255,)
    if any(drawn(rows, x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
        return RIM_COLOUR
    return (0, 0, 0, 0)


def pack():
    """Places the glyphs in rows on the page, a pixel apart: char -> (x, y)."""
    places, x, y = {}, 1, 1
    for char in sorted(GLYPHS):
        width = glyph_width(GLYPHS[char])
        if x + width + 1 > PAGE_WIDTH:
            x, y = 1, y + GLYPH_HEIGHT + 1
        places[char] = (x, y)
        x += width + 1
    assert y + GLYPH_HEIGHT <= PAGE_HEIGHT, "the glyphs do not fit the page"
    return places


PLACES = pack()


def page_pixel(x, y):
    for char, (px, py) in PLACES.items():
        rows = GLYPHS[char]
        if px <= x < px + glyph_width(rows) and py <= y < py + GLYPH_HEIGHT:
            return glyph_pixel(rows, x - px, y - py)
    return (0, 0, 0, 0)


def fnt_text():
    chars = [(ord(" "), 0, 0, 0, 0, SPACE_ADVANCE)]
    for char in sorted(GLYPHS):
        x, y = PLACES[char]
        width = glyph_width(GLYPHS[char])
        chars.append((ord(char), x, y, width, GLYPH_HEIGHT, width - 2 * RIM + GAP))
    lines = ['info face="score" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=1,1' % GLYPH_HEIGHT,
             'common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0'
             % (GLYPH_HEIGHT + 2, GLYPH_HEIGHT - RIM, PAGE_WIDTH, PAGE_HEIGHT),
             'page id=0 file="score.png"',
             'chars count=%d' % len(chars)]
    for code, x, y, width, height, advance in sorted(chars):
        lines.append('char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15'
                     % (code, x, y, width, height, advance))
    lines += ['kernings count=0', '']
    return "\n".join(lines)


def main(argv):
    out = output_folder(argv, DEFAULT_OUT)
    write_text(os.path.join(out, "score.fnt"), fnt_text())
    write_png(os.path.join(out, "score.png"), PAGE_WIDTH, PAGE_HEIGHT, page_pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
