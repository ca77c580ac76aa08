#!/usr/bin/env python3
"""Compares two PNG pictures of the same size, such as a game's screenshot
and one kept from a run known to be good.

    compare_pictures.py ACTUAL REFERENCE [--channel N] [--pixels N]

They match when no more than N pixels (--pixels, default 0) differ by more
than N (--channel, default 0) in one of their red, green or blue channels;
alpha is not compared. Exit status 0 when they match, 1 with a line saying
how they differ, 2 when a file cannot be read (8-bit RGB or RGBA PNGs, as
kite-app --screenshot writes them).
"""
import argparse
import struct
import sys
import zlib


def png_chunks(path):
    """(header fields, the image data inflated) of a PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    if header is None:
        raise ValueError("%s: no header" % path)
    return header, zlib.decompress(idat)


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    header, raw = png_chunks(path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: only 8-bit RGB or RGBA, not interlaced" % path)
    bpp = 3 if colour == 2 else 4
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        if bpp == 4:
            line = bytearray(v for i, v in enumerate(line) if i % 4 != 3)
        rows.append(bytes(line))
    return width, height, rows


def compare_images(actual, reference, tolerance):
    """None when they match, else a sentence saying how they differ."""
    # The same pixels saved by the same writer: the same filtered rows.
    if png_chunks(actual) == png_chunks(reference):
        return None
    aw, ah, arows = read_png(actual)
    rw, rh, rrows = read_png(reference)
    if (aw, ah) != (rw, rh):
        return "size %dx%d, the reference is %dx%d" % (aw, ah, rw, rh)
    differing, largest, first = 0, 0, None
    for y in range(ah):
        if arows[y] == rrows[y]:
            continue
        for x in range(aw):
            worst = max(abs(arows[y][3 * x + c] - rrows[y][3 * x + c]) for c in range(3))
            if worst > tolerance["channel"]:
                differing += 1
                first = first or (x, y)
            largest = max(largest, worst)
    if differing > tolerance["pixels"]:
        return ("%d pixels differ by more than %d in a channel (at most %d allowed; the largest difference is %d, "
                "the first at x=%d y=%d from the top)" % (differing, tolerance["channel"], tolerance["pixels"],
                                                         largest, first[0], first[1]))
    return None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("actual")
    parser.add_argument("reference")
    parser.add_argument("--channel", type=int, default=0, help="how far a channel may differ")
    parser.add_argument("--pixels", type=int, default=0, help="how many pixels may differ by more")
    args = parser.parse_args(argv[1:])
    try:
        difference = compare_images(args.actual, args.reference, {"channel": args.channel, "pixels": args.pixels})
    except (OSError, ValueError, zlib.error) as error:
        print("compare_pictures: %s" % error)
        return 2
    if difference:
        print("%s: %s" % (args.actual, difference))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
