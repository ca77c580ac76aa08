#!/usr/bin/env python3
"""Writes the bitmap-font fixtures of tests/2d: one small font as a text
description (basic.fnt), the same font in binary form (basic-binary.fnt), its
page image (basic.png: one filled rectangle per letter, each in its own
colour, with a white top row so a letter drawn upside down shows), a few
variants of the text form, and the hostile files under bad/.
Run from anywhere; the outputs are committed next to this script."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_W, PAGE_H = 64, 32
LINE_HEIGHT = 18
PADDING = (1, 2, 3, 4)  # top, right, bottom, left

# id, x, y, width, height, xoffset, yoffset, xadvance, colour
LETTERS = [
    (32, 0, 0, 0, 0, 0, 0, 5, None),
    (65, 1, 1, 10, 12, 0, 2, 11, (255, 0, 0)),
    (86, 13, 1, 10, 12, -1, 3, 10, (0, 255, 0)),
    (66, 25, 1, 9, 12, 1, 2, 10, (0, 0, 255)),
    (106, 36, 1, 5, 15, -2, 4, 4, (255, 255, 0)),
]
# first, second, amount
KERNING = [(65, 86, -2), (86, 65, -1), (65, 66, 1)]


def png(width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def page_pixels():
    pixels = [0] * (PAGE_W * PAGE_H * 4)
    for _, x, y, w, h, _, _, _, colour in LETTERS:
        if colour is None:
            continue
        for row in range(y, y + h):
            for col in range(x, x + w):
                rgb = (255, 255, 255) if row == y else colour
                pixels[(row * PAGE_W + col) * 4:(row * PAGE_W + col) * 4 + 4] = [*rgb, 255]
    return pixels


def text_fnt(page="basic.png", newline="\n", letters=LETTERS, kerning=KERNING, extra_pages=()):
    lines = [
        'info face="KiteTest" size=16 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        "padding=%d,%d,%d,%d spacing=1,1" % PADDING,
        "common lineHeight=%d base=14 scaleW=%d scaleH=%d pages=1 packed=0" % (LINE_HEIGHT, PAGE_W, PAGE_H),
    ]
    lines += ['page id=0 file="%s"' % name for name in extra_pages]
    lines.append('page id=0 file="%s"' % page)
    lines.append("chars count=%d" % len(letters))
    for cid, x, y, w, h, xo, yo, xa, _ in letters:
        lines.append("char id=%-4d x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
                     "page=0  chnl=15" % (cid, x, y, w, h, xo, yo, xa))
    lines.append("kernings count=%d" % len(kerning))
    for first, second, amount in kerning:
        lines.append("kerning first=%d  second=%d  amount=%d" % (first, second, amount))
    return (newline.join(lines) + newline).encode()


def block(kind, data, claimed=None):
    return struct.pack("<BI", kind, len(data) if claimed is None else claimed) + data


def binary_blocks(page="basic.png", letters=LETTERS, kerning=KERNING):
    top, right, bottom, left = PADDING
    info = struct.pack("<hBBHBBBBBBBB", 16, 0xC0, 0, 100, 1, top, right, bottom, left, 1, 1, 0) + b"KiteTest\0"
    common = struct.pack("<HHHHHBBBBB", LINE_HEIGHT, 14, PAGE_W, PAGE_H, 1, 0, 0, 4, 4, 4)
    pages = page.encode() + b"\0"
    chars = b"".join(struct.pack("<IHHHHhhhBB", cid, x, y, w, h, xo, yo, xa, 0, 15)
                     for cid, x, y, w, h, xo, yo, xa, _ in letters)
    kerns = b"".join(struct.pack("<IIh", first, second, amount) for first, second, amount in kerning)
    return [(1, info), (2, common), (3, pages), (4, chars), (5, kerns)]


def binary_fnt(blocks):
    return b"BMF\x03" + b"".join(block(kind, data) for kind, data in blocks)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    write("basic.png", png(PAGE_W, PAGE_H, page_pixels()))
    write("basic.fnt", text_fnt())
    write("basic-binary.fnt", binary_fnt(binary_blocks()))
    write("basic-crlf.fnt", text_fnt(newline="\r\n"))
    write("two-pages.fnt", text_fnt(extra_pages=["missing.png"]))
    # A letter defined twice keeps the later one; so does a kerning pair.
    redefined = LETTERS + [(65, 25, 1, 9, 12, 1, 2, 10, None)]
    write("redefined.fnt", text_fnt(letters=redefined, kerning=KERNING + [(65, 86, -3)]))

    bad = lambda name, data: write(os.path.join("bad", name), data)
    basic = text_fnt(page="../basic.png")
    bad("empty.fnt", b"")
    bad("long-line.fnt", basic + b"comment " + b"x" * 504 + b"\n")          # 512 bytes
    bad("long-line-cut.fnt", b"x" * 600)                                     # no line feed: never a line
    bad("long-page.fnt", text_fnt(page="p" * 251 + ".png"))                  # 255 bytes
    bad("zero-first.fnt", b"\0" + basic)
    bad("no-linefeed.fnt", basic.replace(b"\n", b" "))
    bad("no-letters.fnt", b"info face=\"x\" padding=0,0,0,0\ncommon lineHeight=18\npage id=0 file=\"../basic.png\"\n")
    bad("zero-height.fnt", basic.replace(b"lineHeight=%d" % LINE_HEIGHT, b"lineHeight=0"))
    bad("missing-page.fnt", text_fnt(page="nowhere.png"))
    bad("unquoted-page.fnt", basic.replace(b'file="../basic.png"', b'file="../basic.png'))
    bad("huge-values.fnt", basic + b"char id=99999999999999999999 x=1e999 y=-5 width=3 height=3 xoffset=70000 "
                                   b"yoffset=-99999999 xadvance=40000000000\n"
                                   b"kerning first=-1 second=99999999999 amount=7\n")
    bad("wide-id.fnt", text_fnt(page="../basic.png", letters=LETTERS + [(65536 + 66, 1, 1, 1, 1, 0, 0, 1, None)]))
    blocks = binary_blocks(page="../basic.png")
    good = binary_fnt(blocks)
    bad("header-only.fnt", b"BMF\x03")
    bad("chars-lie.fnt", b"BMF\x03" + b"".join(block(k, d, len(d) + 1000 if k == 4 else None) for k, d in blocks))
    bad("kerning-lie.fnt", good[:-len(blocks[4][1]) - 5] + block(5, blocks[4][1], 0xFFFFFFFF))
    bad("short-info.fnt", binary_fnt([(1, b"\x10\x00\x00")] + blocks[1:]))
    bad("short-common.fnt", binary_fnt([blocks[0], (2, b"\x12")] + blocks[2:]))
    bad("long-page-binary.fnt", binary_fnt(blocks[:2] + [(3, b"p" * 255)] + blocks[3:]))
    bad("page-no-zero.fnt", binary_fnt(blocks[:2] + [(3, b"../basic.png")] + blocks[3:]))
    bad("odd-records.fnt", binary_fnt(blocks[:3] + [(4, blocks[3][1] + b"\x01" * 7), (5, blocks[4][1] + b"\x02" * 3)]))


if __name__ == "__main__":
    main()
