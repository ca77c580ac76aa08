"""What the scenarios' asset scripts share: a PNG writer, a small pixel
font (5 x 7 glyphs) for the bitmap-font and character-map images, and a
copy of a TrueType font from the system's fonts."""
import os
import shutil
import struct
import zlib

# The TrueType font every scenario uses (Debian's fonts-dejavu-core).
SYSTEM_TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def write_png(path, width, height, pixel):
    """Writes an 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a), y down."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def framed(width, height, face, edge, border):
    """A pixel function: a rectangle of the face colour inside an edge of
    the given width, both opaque."""
    def pixel(x, y):
        if x < border or y < border or x >= width - border or y >= height - border:
            return edge + (255,)
        return face + (255,)
    return pixel


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def copy_ttf(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copyfile(SYSTEM_TTF, path)


# 5 x 7 glyphs, one string of five columns a row, top row first.
GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
}


def glyph_on(char, x, y, scale):
    """Whether the glyph's cell (x, y) in pixels (scale pixels a dot) is ink."""
    rows = GLYPHS[char]
    col, row = x // scale, y // scale
    return 0 <= row < 7 and 0 <= col < 5 and rows[row][col] == "1"
