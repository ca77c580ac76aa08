#!/usr/bin/env python3
"""Makes the video scenario's clips under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
uncompressed AVI files (24-bit pictures, 16-bit stereo sound at 44100 Hz),
ten pictures a second, each one solid colour: "pictures.avi" (a second, no
sound), "tone.avi" (a second, its square tone
1.05 s long) and "notes.mp4", a text
file that is no video."""
import os
import struct
import sys

RATE = 44100
WIDTH, HEIGHT, FPS = 64, 48, 10
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (255, 255, 0),
           (0, 255, 255), (255, 0, 255), (128, 128, 0), (0, 128, 128), (255, 128, 0)]


def chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff_list(kind, body):
    return chunk(b"LIST", kind + body)


def picture(colour):
    # Bottom-up rows of blue, green, red; a row of 64 pixels is 4-byte aligned.
    r, g, b = colour
    return bytes((b, g, r)) * (WIDTH * HEIGHT)


def tone(frames, first):
    out = bytearray()
    for i in range(first, first + frames):
        level = 8000 if (i // 50) % 2 == 0 else -8000
        out += struct.pack("<hh", level, level)
    return bytes(out)


def write_avi(path, sound):
    per_picture = RATE // FPS
    streams = 2 if sound else 1
    picture_size = WIDTH * HEIGHT * 3
    avih = struct.pack("<10I4I", 1000000 // FPS, picture_size * FPS, 0, 0x10, len(COLOURS), 0, streams,
                       picture_size, WIDTH, HEIGHT, 0, 0, 0, 0)
    video_strh = struct.pack("<4s4sIHHIIIIIIII4h", b"vids", b"DIB ", 0, 0, 0, 0, 1, FPS, 0, len(COLOURS),
                             picture_size, 0, 0, 0, 0, WIDTH, HEIGHT)
    video_strf = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, picture_size, 0, 0, 0, 0)
    header = chunk(b"avih", avih) + riff_list(b"strl", chunk(b"strh", video_strh) + chunk(b"strf", video_strf))
    if sound:
        sound_strh = struct.pack("<4s4sIHHIIIIIIII4h", b"auds", b"\0\0\0\0", 0, 0, 0, 0, 1, RATE, 0,
                                 per_picture * len(COLOURS) + RATE // 20, per_picture * 4, 0, 4, 0, 0, 0, 0)
        sound_strf = struct.pack("<HHIIHHH", 1, 2, RATE, RATE * 4, 4, 16, 0)
        header += riff_list(b"strl", chunk(b"strh", sound_strh) + chunk(b"strf", sound_strf))
    movi = bytearray()
    index = bytearray()
    for number, colour in enumerate(COLOURS):
        pieces = [(b"00db", picture(colour))]
        if sound:
            # The last piece runs on a little past the pictures.
            length = per_picture + (RATE // 20 if number == len(COLOURS) - 1 else 0)
            pieces.append((b"01wb", tone(length, number * per_picture)))
        for kind, data in pieces:
            # Offsets count from the "movi" name.
            index += struct.pack("<4sIII", kind, 0x10, len(movi) + 4, len(data))
            movi += chunk(kind, data)
    body = b"AVI " + riff_list(b"hdrl", header) + riff_list(b"movi", bytes(movi)) + chunk(b"idx1", bytes(index))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def main(res):
    write_avi(os.path.join(res, "video", "pictures.avi"), False)
    write_avi(os.path.join(res, "video", "tone.avi"), True)
    with open(os.path.join(res, "video", "notes.mp4"), "w") as f:
        f.write("-- not a video\nreturn {}\n")


if __name__ == "__main__":
    main(sys.argv[1])
