#!/usr/bin/env python3
"""Writes the sample game's sounds (res/sounds/*.wav) from code, byte for byte
the same on every run: a short chime for a touch, a soft footstep, the thud
of a crate landing, a button's click and a looping tune for the background.
Run from anywhere:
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


def noise(count, seed):
    """Deterministic white noise in -1..1 (a linear congruential generator)."""
    out, state = [], seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(state / 0x3FFFFFFF - 1.0)
    return out


def low_pass(samples, amount):
    """A one-pole low-pass filter: amount near 0 keeps only the low end."""
    out, level = [], 0.0
    for s in samples:
        level += amount * (s - level)
        out.append(level)
    return out


def knock(seconds, pitch_from, pitch_to, body, rustle, decay, seed, brightness):
    """A dull knock: a sine falling in pitch under a burst of filtered noise,
    both fading fast."""
    count = int(RATE * seconds)
    grit = low_pass(noise(count, seed), brightness)
    out, phase = [], 0.0
    for i in range(count):
        t = i / RATE
        pitch = pitch_to + (pitch_from - pitch_to) * math.exp(-t * 30.0)
        phase += 2 * math.pi * pitch / RATE
        attack = min(1.0, i / (RATE * 0.002))
        envelope = attack * math.exp(-decay * t)
        out.append(envelope * (body * math.sin(phase) + rustle * grit[i]))
    return out


def footstep():
    # A soft step on grass: mostly a rustle, a little low thump.
    return knock(0.12, 180.0, 90.0, 0.2, 0.8, 38.0, 7, 0.25)


def thud():
    # A wooden crate landing: a deeper, longer knock.
    return knock(0.25, 150.0, 55.0, 0.7, 0.7, 18.0, 11, 0.12)


def click():
    # A short, bright tick for the buttons.
    count = int(RATE * 0.04)
    out = []
    for i in range(count):
        t = i / RATE
        out.append(0.5 * math.exp(-120.0 * t) * (math.sin(2 * math.pi * 1800.0 * t)
                                                  + 0.5 * math.sin(2 * math.pi * 2900.0 * t)))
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
    write_wave(os.path.join(out, "footstep.wav"), footstep())
    write_wave(os.path.join(out, "thud.wav"), thud())
    write_wave(os.path.join(out, "click.wav"), click())


if __name__ == "__main__":
    main(*sys.argv[1:2])
