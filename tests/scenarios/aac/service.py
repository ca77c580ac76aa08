#!/usr/bin/env python3
"""The AAC sounds' scenario's sound device: the audio scenario's wave-file
writer (openal-soft mixing into DIR/mix.wav), whose stretches of sound are
told once kite-app has ended."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "audio"))
import service as audio_service  # noqa: E402

if __name__ == "__main__":
    audio_service.main(sys.argv[1])
