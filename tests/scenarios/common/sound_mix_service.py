"""The sound scenarios' sound device: openal-soft's wave-file writer, mixing
16-bit stereo at 44100 Hz into DIR/mix.wav. Once kite-app has ended, the
stretches of sound in the mix (parted by a tenth of a second or more of
silence) are told, each with its length and its peak level in decibels of
full scale."""
import array
import math
import os
import sys

RATE = 44100
# Quieter than this is silence: a few steps of a 16-bit sample.
SILENCE = 64
GAP = RATE // 10


def stretches(samples):
    """(first frame, frames of sound, peak) of each stretch of sound. Only
    the frames that sound are counted: a short dropout of a busy machine
    adds no length, a lost block of the sound takes its length away."""
    found, start, last, peak, sounding = [], None, None, 0, 0
    for frame in range(len(samples) // 2):
        level = max(abs(samples[2 * frame]), abs(samples[2 * frame + 1]))
        if level <= SILENCE:
            continue
        if start is not None and frame - last > GAP:
            found.append((start, sounding, peak))
            start = None
        if start is None:
            start, peak, sounding = frame, 0, 0
        last, peak, sounding = frame, max(peak, level), sounding + 1
    if start is not None:
        found.append((start, sounding, peak))
    return found


def main(work=None):
    work = work or sys.argv[1]
    mix = os.path.join(work, "mix.wav")
    conf = os.path.join(work, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\nsample-type = int16\nchannels = stereo\nfrequency = %d\n[wave]\nfile = %s\n" % (RATE, mix))
    if os.path.exists(mix):
        os.remove(mix)
    print("ALSOFT_DRIVERS=wave")
    print("ALSOFT_CONF=" + conf)
    print("", flush=True)
    sys.stdin.read()

    if not os.path.exists(mix):
        print("mix: not written")
        return
    with open(mix, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    samples = array.array("h")
    body = data[at + 8:]
    samples.frombytes(body[:len(body) // 4 * 4])
    if sys.byteorder == "big":
        samples.byteswap()
    heard = stretches(samples)
    print("stretches of sound: %d" % len(heard))
    for number, (_, frames, peak) in enumerate(heard, 1):
        # Whole tenths: the few frames a restarted source fades in do not move it.
        print("stretch %d: %.1f s of sound, peak %.1f dBFS" % (number, math.floor(frames * 10 / RATE) / 10, 20 * math.log10(peak / 32768)))

