#!/usr/bin/env python3
"""Writes the sample game's sounds (res/sounds/*.wav) from code, byte for byte
the same on every run: a short chime for a touch and a looping tune for the
background. Run from anywhere:
    python3 samples/game/tools/make_sounds.py [OUTPUT_FOLDER]
(default: samples/game/res/sounds).
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "res", "sounds")
RATE = 11025


def write_wave(path, samples):
    """16-bit mono PCM; samples are floats in -1..1."""
    data = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * 32000))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def note(frequency, seconds, volume, decay):
    """A sine with a quick attack and an exponential fade."""
    count = int(RATE * seconds)
    out = []
    for i in range(count):
        t = i / RATE
        attack = min(1.0, i / (RATE * 0.005))
        out.append(volume * attack * math.exp(-decay * t) * math.sin(2 * math.pi * frequency * t))
    return out


def touch():
    # Two quick notes a fifth apart, a fifth of a second in all.
    return note(880.0, 0.08, 0.6, 20.0) + note(1320.0, 0.12, 0.6, 18.0)


def music():
    # Eight notes of a calm arpeggio, two seconds, played over and over.
    tune = [261.63, 329.63, 392.00, 329.63, 293.66, 349.23, 440.00, 349.23]
    out = []
    for frequency in tune:
        out += note(frequency, 0.25, 0.35, 6.0)
    return out


def main(out=OUT):
    os.makedirs(out, exist_ok=True)
    write_wave(os.path.join(out, "touch.wav"), touch())
    write_wave(os.path.join(out, "music.wav"), music())


if __name__ == "__main__":
    main(*sys.argv[1:2])
