#!/usr/bin/env python3
"""The music scenario's sound device: the audio scenario's wave-file writer
(openal-soft mixing into DIR/mix.wav), at 8000 Hz with its longest period,
8192 frames, so that each of its updates mixes 1.02 s at once: more than a
stream keeps queued. KITE_SCENARIO_MIX names the mix, which the scenario
keeps as DIR/engine.wav once the id-based engine's device is closed, before
the simple engine's device writes its own. Once kite-app has ended, the
stretches of sound in each are told: the music heard whole, 7 s less the
quiet frames around the tone's zero crossings (whole tenths, so 6.9 s; a
lost block of a tenth of a second shows as 6.8 s)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "audio"))
import service as audio_service  # noqa: E402

RATE = 8000

if __name__ == "__main__":
    work = sys.argv[1]
    mix, environment = audio_service.settings(work, RATE, "period_size = 8192\n")
    kept = os.path.join(work, "engine.wav")
    if os.path.exists(kept):
        os.remove(kept)
    print("\n".join(environment + ["KITE_SCENARIO_MIX=" + mix]))
    print("", flush=True)
    sys.stdin.read()
    audio_service.tell(kept, RATE, "engine music: ")
    audio_service.tell(mix, RATE, "background music: ")
