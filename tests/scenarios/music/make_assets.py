#!/usr/bin/env python3
"""Makes the music scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the audio scenario's music: seven seconds of a 220 Hz tone, stereo, at a
quarter of full scale, long enough to be streamed."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "audio"))
import make_assets as audio_assets  # noqa: E402


def main(res):
    audio_assets.write_tone(os.path.join(res, "sounds", "music.wav"), 7.0, 220, 0.25, 2)


if __name__ == "__main__":
    main(sys.argv[1])
