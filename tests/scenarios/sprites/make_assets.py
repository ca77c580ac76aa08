#!/usr/bin/env python3
"""Makes the sprites scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
an image, a sprite sheet (image and frame list), a TrueType font, a bitmap
font (page image and text description) and a character map of digits."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402

# The sheet's frames: name, colour and shape, each CELL pixels square.
CELL = 24
SHEET_FRAMES = [("red.png", (220, 40, 40)), ("green.png", (40, 200, 60)), ("blue.png", (50, 80, 230))]
# The bitmap font's glyphs, scaled to SCALE pixels a dot, one pixel apart.
BM_TEXT = "KITE0123456789AB"
SCALE = 2
# The character map's cells: the digits, from "0" on.
MAP_W, MAP_H = 12, 16


def block(x, y):
    # A 32 x 32 orange block with a dark frame and a light corner mark.
    if x < 2 or y < 2 or x > 29 or y > 29:
        return (60, 30, 10, 255)
    if x < 10 and y < 10:
        return (255, 240, 200, 255)
    return (240, 150, 40, 255)


def sheet(x, y):
    index, cx, cy = x // CELL, x % CELL - CELL / 2 + 0.5, y % CELL - CELL / 2 + 0.5
    colour = SHEET_FRAMES[index][1]
    if index == 0:
        inside = cx * cx + cy * cy <= 10 * 10
    elif index == 1:
        inside = cy >= -10 and abs(cx) <= (cy + 10) / 2
    else:
        inside = abs(cx) + abs(cy) <= 11
    return colour + (255,) if inside else (0, 0, 0, 0)


def sheet_plist():
    frames = ""
    for i, (name, _) in enumerate(SHEET_FRAMES):
        frames += (
            "<key>%s</key><dict>"
            "<key>frame</key><string>{{%d,0},{%d,%d}}</string>"
            "<key>offset</key><string>{0,0}</string>"
            "<key>rotated</key><false/>"
            "<key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>"
            "<key>sourceSize</key><string>{%d,%d}</string>"
            "</dict>\n" % (name, i * CELL, CELL, CELL, CELL, CELL, CELL, CELL))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<plist version="1.0"><dict>\n<key>frames</key><dict>\n' + frames + "</dict>\n"
        "<key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>textureFileName</key><string>sheet.png</string>"
        "<key>size</key><string>{%d,%d}</string></dict>\n</dict></plist>\n" % (CELL * len(SHEET_FRAMES), CELL))


def bm_font(page_width):
    gw, gh = 5 * SCALE, 7 * SCALE
    lines = [
        'info face="pixel" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
        "padding=0,0,0,0 spacing=1,1" % gh,
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (gh + 2, gh, page_width, gh),
        'page id=0 file="pixel.png"',
        "chars count=%d" % len(BM_TEXT),
    ]
    for i, char in enumerate(BM_TEXT):
        lines.append("char id=%d x=%d y=0 width=%d height=%d xoffset=0 yoffset=1 xadvance=%d page=0 chnl=15"
                     % (ord(char), i * (gw + 1), gw, gh, gw + 2))
    return "\n".join(lines) + "\n"


def bm_page(x, y):
    gw = 5 * SCALE + 1
    index, gx = x // gw, x % gw
    if gx < 5 * SCALE and assets.glyph_on(BM_TEXT[index], gx, y, SCALE):
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def char_map(x, y):
    index, gx, gy = x // MAP_W, x % MAP_W - 1, y - 1
    if gx >= 0 and assets.glyph_on(str(index), gx, gy, SCALE):
        return (255, 230, 80, 255)
    return (0, 0, 0, 0)


def main(res):
    assets.write_png(os.path.join(res, "images", "block.png"), 32, 32, block)
    assets.write_png(os.path.join(res, "sheet", "sheet.png"), CELL * len(SHEET_FRAMES), CELL, sheet)
    assets.write_text(os.path.join(res, "sheet", "sheet.plist"), sheet_plist())
    assets.copy_ttf(os.path.join(res, "fonts", "kite.ttf"))
    page_width = len(BM_TEXT) * (5 * SCALE + 1)
    assets.write_text(os.path.join(res, "fonts", "pixel.fnt"), bm_font(page_width))
    assets.write_png(os.path.join(res, "fonts", "pixel.png"), page_width, 7 * SCALE, bm_page)
    assets.write_png(os.path.join(res, "fonts", "digits.png"), MAP_W * 10, MAP_H, char_map)


if __name__ == "__main__":
    main(sys.argv[1])
