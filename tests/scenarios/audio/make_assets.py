#!/usr/bin/env python3
"""Makes the audio scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
a short effect (a quarter of a second of a 440 Hz tone, mono, at half of
full scale) and a piece of music long enough to be streamed (seven seconds
of a 220 Hz tone, stereo, at a quarter of full scale)."""
import array
import math
import os
import sys
import wave

RATE = 44100


def write_tone(path, seconds, frequency, level, channels):
    samples = array.array("h")
    for i in range(int(RATE * seconds)):
        value = int(round(32767 * level * math.sin(2 * math.pi * frequency * i / RATE)))
        samples.extend([value] * channels)
    if sys.byteorder == "big":
        samples.byteswap()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as f:
        f.setnchannels(channels)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(samples.tobytes())


def main(res):
    write_tone(os.path.join(res, "sounds", "effect.wav"), 0.25, 440, 0.5, 1)
    write_tone(os.path.join(res, "sounds", "music.wav"), 7.0, 220, 0.25, 2)


if __name__ == "__main__":
    main(sys.argv[1])
