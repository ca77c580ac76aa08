#!/usr/bin/env python3
"""Makes the AAC scenario's sounds under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
AAC written by FFmpeg's own encoder (the tests' sound writer, named by
KITE_SOUND_WRITER), as a phone game ships its sounds: for the id-based
engine a short effect ("effect.m4a", a quarter of a second of a 440 Hz
tone, mono, at half of full scale) and music long enough to be streamed
("music.caf", three seconds of a 220 Hz tone, stereo at 96 kHz, at a
quarter of full scale); for the simple engine the same effect in an ADTS
stream ("click.aac") and the same music in an MPEG-4 file ("theme.mp4");
and "cut.m4a", the first half of an effect, its sample tables cut off."""
import os
import subprocess
import sys


def write_tone(path, rate, channels, seconds, frequency, level):
    writer = os.environ.get("KITE_SOUND_WRITER")
    if not writer:
        sys.exit("make_assets.py: KITE_SOUND_WRITER names no sound writer (the test tree's kite_write_test_sound)")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([writer, path, str(rate), str(channels), str(seconds), str(frequency), str(level)], check=True)


def main(res):
    sounds = os.path.join(res, "sounds")
    write_tone(os.path.join(sounds, "effect.m4a"), 44100, 1, 0.25, 440, 0.5)
    write_tone(os.path.join(sounds, "music.caf"), 96000, 2, 3.0, 220, 0.25)
    write_tone(os.path.join(sounds, "click.aac"), 44100, 1, 0.25, 440, 0.5)
    write_tone(os.path.join(sounds, "theme.mp4"), 96000, 2, 3.0, 220, 0.25)
    whole = os.path.join(sounds, "whole.m4a")
    write_tone(whole, 44100, 1, 0.25, 440, 0.5)
    with open(whole, "rb") as f:
        data = f.read()
    os.remove(whole)
    with open(os.path.join(sounds, "cut.m4a"), "wb") as f:
        f.write(data[:len(data) // 2])


if __name__ == "__main__":
    main(sys.argv[1])
