#!/usr/bin/env python3
"""Writes held-notes.raw: a Raw AdLib Capture (RdosPlay "RAWADATA") of nine notes held for 20 s
and then released, for the second core. Each channel has its own frequency, multiplier,
connection, feedback, waveform and envelope (attack, decay, sustain level, release, key
scaling), so the song passes through the core's envelope factors and levels at every output
rate. The high notes carry their cells' phase past 2^31 steps after about 11 s at 44100 and
48000 Hz, where a 64-bit and a 32-bit build used to read other points of the waveform.

    python3 make_held_notes.py [OUT]   (default: held-notes.raw beside this script)
"""
import os
import sys

CLOCK = 0xFFFF  # timer divisor: 1193180 / 65535 = 18.2 ticks per second
TICKS_PER_SECOND = 1193180 / CLOCK
MODULATORS = [0, 1, 2, 8, 9, 10, 16, 17, 18]  # operator offset of each channel's modulator

# channel's note: f-number, block, then per operator (modulator, carrier):
# 0x20 (sustain, key scaling rate, multiplier), 0x40 (key scale level, output level),
# 0x60 (attack, decay), 0x80 (sustain level, release), 0xE0 (waveform);
# then 0xC0 (feedback, connection).
NOTES = [
    (1023, 7, (0x2F, 0x2F), (0x3F, 0x00), (0xF0, 0xF0), (0x0F, 0x0F), (0, 0), 0x01),
    (1023, 7, (0x3C, 0x2C), (0x28, 0x40), (0xA4, 0xC3), (0x25, 0x27), (1, 0), 0x0C),
    (877, 7, (0x2F, 0x3E), (0x3F, 0x08), (0xF2, 0x71), (0x0F, 0x3A), (0, 1), 0x01),
    (999, 7, (0x2D, 0x2F), (0x20, 0x80), (0x88, 0xE6), (0x44, 0x13), (2, 2), 0x06),
    (600, 7, (0x2F, 0x3F), (0x3F, 0xC4), (0x5F, 0xF5), (0x0F, 0x6C), (0, 3), 0x01),
    (1023, 6, (0x2F, 0x2F), (0x3F, 0x10), (0x31, 0xF8), (0x0F, 0x82), (0, 0), 0x01),
    (345, 4, (0x01, 0x01), (0x1A, 0x00), (0xF1, 0xF4), (0x55, 0xF9), (0, 0), 0x0A),
    (1010, 7, (0x2B, 0x2E), (0x3F, 0x06), (0xC0, 0xD0), (0x0E, 0x1D), (0, 2), 0x03),
    (512, 5, (0x14, 0x32), (0x30, 0x4C), (0x7A, 0x96), (0x6B, 0xA8), (3, 1), 0x00),
]


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "held-notes.raw"))
    data = bytearray(b"RAWADATA") + CLOCK.to_bytes(2, "little")

    def write(register, value):
        data.extend((value, register))  # RAW pairs: value, then register

    def wait(seconds):
        ticks = round(seconds * TICKS_PER_SECOND)
        while ticks:
            step = min(ticks, 255)
            data.extend((step, 0))  # register 0: wait this many ticks
            ticks -= step

    for channel, (fnum, block, *operators, connection) in enumerate(NOTES):
        for register, pair in zip((0x20, 0x40, 0x60, 0x80, 0xE0), operators):
            write(register + MODULATORS[channel], pair[0])
            write(register + MODULATORS[channel] + 3, pair[1])
        write(0xC0 + channel, connection)
        write(0xA0 + channel, fnum & 0xFF)
        write(0xB0 + channel, 0x20 | block << 2 | fnum >> 8)  # key on
    wait(20)
    for channel, (fnum, block, *_) in enumerate(NOTES):
        write(0xB0 + channel, block << 2 | fnum >> 8)  # key off: the release
    wait(4)
    data.extend(b"\xff\xff")  # end of the song
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
