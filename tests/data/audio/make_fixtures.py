#!/usr/bin/env python3
"""Writes the sound fixtures of tests/audio/: short sine tones as wave and CAF
files, and files whose headers a decoder must refuse. Run from anywhere; the
files land next to this script."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def sine(rate, seconds, channels, bits):
    frames = int(rate * seconds)
    out = bytearray()
    for i in range(frames):
        base = math.sin(2 * math.pi * 440 * i / rate) * 0.5
        for c in range(channels):
            # Files of more than two channels get a softer copy on each further
            # channel, so their channels differ.
            value = base * (1 - 0.3 * c) if channels > 2 else base
            if bits == 8:
                out += struct.pack('<B', int(128 + value * 127))
            elif bits == 16:
                out += struct.pack('<h', int(value * 32767))
            elif bits == 24:
                out += struct.pack('<i', int(value * 8388607))[:3]
    return bytes(out)


def wave(samples, rate, channels, bits, tag=1, magic=b'RIFF', data_size=None, fmt_size=16):
    e = '>' if magic == b'RIFX' else '<'
    block = channels * bits // 8
    fmt = struct.pack(e + 'HHIIHH', tag, channels, rate, rate * block, block, bits)[:fmt_size]
    size = len(samples) if data_size is None else data_size
    body = b'WAVE' + b'fmt ' + struct.pack(e + 'I', fmt_size) + fmt + b'data' + struct.pack(e + 'I', size) + samples
    return magic + struct.pack(e + 'I', len(body)) + body


def caf(samples_be, rate, channels, bits, data_size=None):
    desc = struct.pack('>d4sIIIII', float(rate), b'lpcm', 0, channels * bits // 8, 1, channels, bits)
    size = len(samples_be) + 4 if data_size is None else data_size
    return (b'caff' + struct.pack('>HH', 1, 0) + b'desc' + struct.pack('>q', len(desc)) + desc
            + b'data' + struct.pack('>q', size) + struct.pack('>I', 0) + samples_be)


def to_be16(samples_le):
    return b''.join(samples_le[i:i + 2][::-1] for i in range(0, len(samples_le), 2))


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


mono16 = sine(44100, 1.0, 1, 16)
write('sine_16_mono.wav', wave(mono16, 44100, 1, 16))
write('sine_8_mono.wav', wave(sine(22050, 0.1, 1, 8), 22050, 1, 8))
write('sine_8_stereo.wav', wave(sine(22050, 0.1, 2, 8), 22050, 2, 8))
write('sine_16_stereo.wav', wave(sine(22050, 0.1, 2, 16), 22050, 2, 16))
write('sine_16_stereo.caf', caf(to_be16(sine(22050, 0.1, 2, 16)), 22050, 2, 16))
write('sine_16_3ch.caf', caf(to_be16(sine(22050, 0.1, 3, 16)), 22050, 3, 16))
write('sine_24_mono.wav', wave(sine(22050, 0.1, 1, 24), 22050, 1, 24))
write('sine_16_3ch.wav', wave(sine(22050, 0.1, 3, 16), 22050, 3, 16))
write('big_endian.wav', wave(to_be16(sine(22050, 0.1, 1, 16)), 22050, 1, 16, magic=b'RIFX'))
write('float_tag.wav', wave(sine(22050, 0.1, 1, 16), 22050, 1, 16, tag=3))
write('data_past_end.wav', wave(sine(22050, 0.1, 1, 16), 22050, 1, 16, data_size=1 << 30))
write('short_fmt.wav', wave(sine(22050, 0.1, 1, 16), 22050, 1, 16, fmt_size=8))
write('data_past_end.caf', caf(to_be16(sine(22050, 0.1, 1, 16)), 22050, 1, 16, data_size=1 << 40))
write('not_audio.mp3', b'ID3 this is not a sound file\n')
# Two frames a second: a decoding chunk of 0.3 seconds holds no whole frame.
write('two_hertz.wav', wave(struct.pack('<4h', 0, 8000, 0, -8000), 2, 1, 16))
