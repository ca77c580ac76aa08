#!/usr/bin/env python3
"""The video scenario's sound device: the audio scenario's wave-file writer
(openal-soft mixing into DIR/mix.wav). Once kite-app has ended, how much of
the tone clip's sound track was heard in all is told: the whole track,
1.05 s (whole tenths: 1.0 s), a lost piece of a tenth of a second shows as
0.9 s. A video's sound is fed to the device as the pictures are decoded, a
few pictures ahead, so on a busy machine that holds the game still for
longer than that the sound pauses and goes on: the pause is not counted,
only what is heard."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "audio"))
import service as audio_service  # noqa: E402

if __name__ == "__main__":
    mix, environment = audio_service.settings(sys.argv[1])
    print("\n".join(environment))
    print("", flush=True)
    sys.stdin.read()
    audio_service.tell_heard(mix)
