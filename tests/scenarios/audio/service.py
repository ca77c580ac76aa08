#!/usr/bin/env python3
"""The audio scenario's sound device: openal-soft's wave-file writer, mixing
16-bit stereo at 44100 Hz into DIR/mix.wav. Once kite-app has ended, the
stretches of sound in the mix (parted by a tenth of a second or more of
silence) are told, each with its length and its peak level in decibels of
full scale. Other areas use the same device with settings of their own
(settings, tell, tell_heard)."""
import array
import math
import os
import sys

RATE = 44100
# Quieter than this is silence: a few steps of a 16-bit sample.
SILENCE = 64


def stretches(samples, rate=RATE):
    """(first frame, frames of sound, peak) of each stretch of sound. Only
    the frames that sound are counted: a short dropout of a busy machine
    adds no length, a lost block of the sound takes its length away."""
    found, start, last, peak, sounding = [], None, None, 0, 0
    gap = rate // 10
    for frame in range(len(samples) // 2):
        level = max(abs(samples[2 * frame]), abs(samples[2 * frame + 1]))
        if level <= SILENCE:
            continue
        if start is not None and frame - last > gap:
            found.append((start, sounding, peak))
            start = None
        if start is None:
            start, peak, sounding = frame, 0, 0
        last, peak, sounding = frame, max(peak, level), sounding + 1
    if start is not None:
        found.append((start, sounding, peak))
    return found


def settings(work, rate=RATE, general=""):
    """Writes the device's settings (more [general] lines in `general`) and
    gives the mix's path and the environment lines that point kite-app at
    them."""
    mix = os.path.join(work, "mix.wav")
    conf = os.path.join(work, "alsoft.conf")
    with open(conf, "w") as f:
        # No dither: its noise, a step of a sample, depends on where in the
        # device's run a sound falls, so a level told to a tenth of a decibel
        # could move with the machine's timing.
        f.write("[general]\nsample-type = int16\nchannels = stereo\nfrequency = %d\ndither = false\n%s[wave]\nfile = %s\n"
                % (rate, general, mix))
    if os.path.exists(mix):
        os.remove(mix)
    return mix, ["ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf]


def read(mix):
    """The mix's 16-bit samples, None when it was not written."""
    if not os.path.exists(mix):
        return None
    with open(mix, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    samples = array.array("h")
    body = data[at + 8:]
    samples.frombytes(body[:len(body) // 4 * 4])
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def tell(mix, rate=RATE, prefix=""):
    """Prints the stretches of sound in the mix, each line after `prefix`."""
    samples = read(mix)
    if samples is None:
        print(prefix + "mix: not written")
        return
    heard = stretches(samples, rate)
    print(prefix + "stretches of sound: %d" % len(heard))
    for number, (_, frames, peak) in enumerate(heard, 1):
        # Whole tenths: the few frames a restarted source fades in do not move it.
        print(prefix + "stretch %d: %.1f s of sound, peak %.1f dBFS"
              % (number, math.floor(frames * 10 / rate) / 10, 20 * math.log10(peak / 32768)))


def tell_heard(mix, rate=RATE):
    """Prints how much of the mix sounds in all and its peak level: what a
    player hears of a sound whatever pauses a busy machine puts into it."""
    samples = read(mix)
    if samples is None:
        print("mix: not written")
        return
    heard = stretches(samples, rate)
    frames = sum(sounding for _, sounding, _ in heard)
    peak = max([level for _, _, level in heard] or [1])
    print("sound heard: %.1f s in all, peak %.1f dBFS" % (math.floor(frames * 10 / rate) / 10, 20 * math.log10(peak / 32768)))


def main(work):
    mix, environment = settings(work)
    print("\n".join(environment))
    print("", flush=True)
    sys.stdin.read()
    tell(mix)


if __name__ == "__main__":
    main(sys.argv[1])
