#!/usr/bin/env python3
"""Writes the image fixtures of the UI tests into tests/data/ui/:

- slice9.png: a 40 x 24 picture cut into nine one-colour slices, columns
  8 | 24 | 8 and rows 6 | 12 | 6 pixels, so that every slice of a nine-slice
  sprite is recognisable on screen by its colour (SLICE_COLOURS below).
- slice9-sheet.png and slice9-sheet.plist: a sprite sheet (property-list
  format 2) holding that picture with a transparent margin (left 2, right 4,
  top 1, bottom 3: original size 46 x 28) four ways:
    "slice9-plain.png"           the whole padded picture, untrimmed;
    "slice9-trimmed.png"         only the 40 x 24 slices, offset {-1,1};
    "slice9-rotated.png"         the padded picture stored turned a quarter
                                 clockwise;
    "slice9-rotated-trimmed.png" the trimmed picture stored turned.
  Each draws the same picture as the plain frame.
- button-normal.png, button-pressed.png, button-disabled.png: 32 x 16
  pictures of one colour each (BUTTON_LOOKS below), so that the look a button
  shows is known by its colour on screen.
- checkbox-*.png: the check box's five images, each of one colour
  (CHECKBOX_IMAGES below): 32 x 32 boxes and 16 x 16 marks.
- loadingbar.png: a 64 x 8 bar of four 16-pixel bands, left to right red,
  green, blue, yellow (LOADING_BAR_BANDS below), so that how much of the bar
  shows, and whether it is mirrored, is known by the colours on screen.
- slider-*.png: the slider's images, each of one colour (SLIDER_IMAGES
  below): a 200 x 8 bar, a 100 x 4 progress bar (half the bar's size, so it
  shows stretched) and 16 x 16 balls.

Run from anywhere: tools/gen_ui_fixtures.py [OUTPUT_FOLDER]; the outputs are
committed, so run it again only when the pictures change.
"""
import os
import sys

import embedded_png

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "tests", "data", "ui")
SCRIPT = "tools/gen_ui_fixtures.py"

# Slice colours, rows top to bottom; the tests name them the same way.
SLICE_COLOURS = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255)],        # top-left red, top green, top-right blue
    [(255, 255, 0), (255, 255, 255), (255, 0, 255)],  # left yellow, centre white, right magenta
    [(0, 255, 255), (255, 128, 0), (128, 0, 255)],    # bottom-left cyan, bottom orange, bottom-right violet
]
COLUMNS = (8, 24, 8)
ROWS = (6, 12, 6)
WIDTH, HEIGHT = sum(COLUMNS), sum(ROWS)
MARGIN_LEFT, MARGIN_RIGHT, MARGIN_TOP, MARGIN_BOTTOM = 2, 4, 1, 3
PADDED_WIDTH = WIDTH + MARGIN_LEFT + MARGIN_RIGHT
PADDED_HEIGHT = HEIGHT + MARGIN_TOP + MARGIN_BOTTOM
CLEAR = (0, 0, 0, 0)


def band(edges, at):
    for i, size in enumerate(edges):
        if at < size:
            return i
        at -= size
    raise ValueError("outside the picture")


def slices():
    """The 40 x 24 picture, rows of RGBA tuples, top row first."""
    return [[SLICE_COLOURS[band(ROWS, y)][band(COLUMNS, x)] + (255,) for x in range(WIDTH)] for y in range(HEIGHT)]


def padded():
    rows = [[CLEAR] * PADDED_WIDTH for _ in range(PADDED_HEIGHT)]
    for y, row in enumerate(slices()):
        rows[MARGIN_TOP + y][MARGIN_LEFT:MARGIN_LEFT + WIDTH] = row
    return rows


def turned(rows):
    """The picture turned a quarter clockwise, as a sheet stores a rotated frame."""
    h, w = len(rows), len(rows[0])
    return [[rows[h - 1 - x][y] for x in range(h)] for y in range(w)]


def png(rows):
    return embedded_png.tagged_png(rows, SCRIPT)


# name: (width, height, colour); the tests name the colours the same way.
CHECKBOX_IMAGES = [
    ("checkbox-box.png", 32, 32, (0, 0, 255)),
    ("checkbox-box-pressed.png", 32, 32, (0, 255, 0)),
    ("checkbox-cross.png", 16, 16, (255, 0, 0)),
    ("checkbox-box-disabled.png", 32, 32, (255, 255, 0)),
    ("checkbox-cross-disabled.png", 16, 16, (255, 0, 255)),
]


def solid(width, height, colour):
    return [[colour + (255,)] * width for _ in range(height)]


SHEET_SIZE = 128
# name: (picture, x, y, rotated, offset, trimmed)
OFFSET = ((MARGIN_RIGHT - MARGIN_LEFT) / -2.0, (MARGIN_BOTTOM - MARGIN_TOP) / 2.0)
FRAMES = [
    ("slice9-plain.png", padded, 0, 0, False, (0, 0)),
    ("slice9-trimmed.png", slices, 48, 0, False, OFFSET),
    ("slice9-rotated.png", padded, 0, 32, True, (0, 0)),
    ("slice9-rotated-trimmed.png", slices, 32, 32, True, OFFSET),
]


def sheet():
    rows = [[CLEAR] * SHEET_SIZE for _ in range(SHEET_SIZE)]
    for _, picture, x, y, rotated, _ in FRAMES:
        stored = turned(picture()) if rotated else picture()
        for dy, row in enumerate(stored):
            rows[y + dy][x:x + len(row)] = row
    return rows


def number(v):
    return "%g" % v


def plist():
    entries = []
    for name, picture, x, y, rotated, offset in FRAMES:
        rows = picture()
        w, h = len(rows[0]), len(rows)
        entries.append("""        <key>%s</key>
        <dict>
            <key>frame</key>
            <string>{{%d,%d},{%d,%d}}</string>
            <key>offset</key>
            <string>{%s,%s}</string>
            <key>rotated</key>
            <%s/>
            <key>sourceSize</key>
            <string>{%d,%d}</string>
        </dict>
""" % (name, x, y, w, h, number(offset[0]), number(offset[1]), "true" if rotated else "false", PADDED_WIDTH,
       PADDED_HEIGHT))
    return ("<!-- Generated by %s; edit the script, not this file. -->\n"
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n    <key>frames</key>\n    <dict>\n%s    </dict>\n'
            "    <key>metadata</key>\n    <dict>\n        <key>format</key>\n        <integer>2</integer>\n"
            "        <key>size</key>\n        <string>{%d,%d}</string>\n"
            "        <key>textureFileName</key>\n        <string>slice9-sheet.png</string>\n"
            "    </dict>\n</dict>\n</plist>\n" % (SCRIPT, "".join(entries), SHEET_SIZE, SHEET_SIZE))


# Button looks: file name and colour.
BUTTON_SIZE = (32, 16)
BUTTON_LOOKS = [
    ("button-normal.png", (255, 0, 0)),
    ("button-pressed.png", (0, 255, 0)),
    ("button-disabled.png", (0, 0, 255)),
]


# Loading bar bands, left to right: width and colour.
LOADING_BAR_HEIGHT = 8
LOADING_BAR_BANDS = [(16, (255, 0, 0)), (16, (0, 255, 0)), (16, (0, 0, 255)), (16, (255, 255, 0))]


def loading_bar():
    row = [colour + (255,) for width, colour in LOADING_BAR_BANDS for _ in range(width)]
    return [list(row) for _ in range(LOADING_BAR_HEIGHT)]


# name: (width, height, colour)
SLIDER_IMAGES = [
    ("slider-bar.png", 200, 8, (0, 0, 255)),
    ("slider-progress.png", 100, 4, (0, 255, 0)),
    ("slider-ball-normal.png", 16, 16, (255, 0, 0)),
    ("slider-ball-pressed.png", 16, 16, (255, 255, 0)),
    ("slider-ball-disabled.png", 16, 16, (255, 0, 255)),
]


def write(path, data):
    embedded_png.write_file(path, data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "slice9.png"), png(slices()))
    write(os.path.join(out, "slice9-sheet.png"), png(sheet()))
    write(os.path.join(out, "slice9-sheet.plist"), plist().encode())
    for name, colour in BUTTON_LOOKS:
        write(os.path.join(out, name), png(solid(BUTTON_SIZE[0], BUTTON_SIZE[1], colour)))
    for name, width, height, colour in CHECKBOX_IMAGES:
        write(os.path.join(out, name), png(solid(width, height, colour)))
    write(os.path.join(out, "loadingbar.png"), png(loading_bar()))
    for name, width, height, colour in SLIDER_IMAGES:
        write(os.path.join(out, name), png(solid(width, height, colour)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
