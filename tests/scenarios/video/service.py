#!/usr/bin/env python3
"""The video scenario's sound device: the sound scenarios' wave-file writer
(openal-soft mixing into DIR/mix.wav, common/sound_mix_service.py), whose
stretches of sound are told once kite-app has ended: the tone clip's sound
track, heard whole."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import sound_mix_service  # noqa: E402

if __name__ == "__main__":
    sound_mix_service.main(sys.argv[1])
