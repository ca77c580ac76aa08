#!/usr/bin/env python3
"""Writes the character-map fixtures of tests/2d: digits.png (400 x 128
pixels of 40 x 64 cells, 10 across and 2 down, each cell in its own colour
with a white top row so a cell drawn upside down shows), the property lists
naming it (digits.plist with integers, digits-strings.plist with numeric
strings) and the hostile lists under bad/.
Run from anywhere; the outputs are committed next to this script."""

import os

from make_bmfonts import png

HERE = os.path.dirname(os.path.abspath(__file__))
MAP_W, MAP_H = 400, 128
CELL_W, CELL_H = 40, 64


def cell_colour(cell):
    return (cell * 12 % 256, 255 - cell * 12 % 256, cell * 37 % 256)


def map_pixels():
    columns = MAP_W // CELL_W
    pixels = []
    for y in range(MAP_H):
        for x in range(MAP_W):
            cell = (y // CELL_H) * columns + x // CELL_W
            rgb = (255, 255, 255) if y % CELL_H == 0 else cell_colour(cell)
            pixels += [*rgb, 255]
    return pixels


def plist(entries):
    body = "".join("  <key>%s</key>%s\n" % (key, value) for key, value in entries)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n' + body + "</dict>\n</plist>\n").encode()


def entries(image="digits.png", width="<integer>40</integer>", height="<integer>64</integer>",
            first="<integer>48</integer>"):
    keys = [("textureFilename", image and "<string>%s</string>" % image), ("itemWidth", width),
            ("itemHeight", height), ("firstChar", first)]
    return [(k, v) for k, v in keys if v is not None]


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    write("digits.png", png(MAP_W, MAP_H, map_pixels()))
    # Keys the map does not use are ignored.
    write("digits.plist", plist(entries() + [("version", "<integer>7</integer>")]))
    write("digits-strings.plist", plist(entries(width="<string>40</string>", height="<string>64</string>",
                                                first="<string>48</string>")))

    bad = lambda name, data: write(os.path.join("bad", name), data)
    up = "../digits.png"
    bad("no-image.plist", plist(entries(image=None)))
    bad("missing-image.plist", plist(entries(image="nowhere.png")))
    bad("no-width.plist", plist(entries(image=up, width=None)))
    bad("zero-height.plist", plist(entries(image=up, height="<integer>0</integer>")))
    bad("negative-width.plist", plist(entries(image=up, width="<integer>-40</integer>")))
    bad("huge-width.plist", plist(entries(image=up, width="<real>1e300</real>")))
    bad("wrong-version.plist", b"bplist01" + b"\0" * 40)
    bad("root-array.plist", plist([]).replace(b"<dict>\n</dict>", b"<array><string>../digits.png</string></array>"))
    bad("truncated.plist", plist(entries(image=up))[:180])


if __name__ == "__main__":
    main()
