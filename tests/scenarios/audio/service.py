#!/usr/bin/env python3
"""The audio scenario's sound device: openal-soft's wave-file writer, and the
stretches of sound it mixed told once kite-app has ended
(common/sound_mix_service.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import sound_mix_service  # noqa: E402

if __name__ == "__main__":
    sound_mix_service.main()
