#!/usr/bin/env python3
"""Loudness, peak, clipping and DC of 16-bit PCM, by ITU-R BS.1770-4 (K-weighting, 400 ms blocks
overlapping by 75 %, absolute gate at -70 LUFS, relative gate 10 LU below).

    loudness.py raw FILE [FROM_BYTE TO_BYTE ...]   raw S16LE stereo 44.1 kHz (SDL's disk audio)
    loudness.py wav FILE...                        mono or stereo 16-bit wave files

For raw captures each FROM_BYTE TO_BYTE pair is one stretch to measure (default: the whole file);
for wave files, being short sounds, the loudness given is the loudest 400 ms block (momentary
maximum) besides the integrated figure. Python's standard library only.
"""
import array
import math
import struct
import sys
import wave

RATE = 44100
FULL = 32768.0


def biquad_coefficients(rate):
    """The two K-weighting stages (a shelf for the head, a high-pass), for any sample rate."""
    # High shelf, as derived for 48 kHz in the standard and re-derived for other rates.
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain_db / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    high = (1.0, -2.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return shelf, high


def k_weighted_squares(x, rate):
    """Squares of the K-weighted signal x (floats in [-1, 1])."""
    out = []
    for b0, b1, b2, a1, a2 in biquad_coefficients(rate):
        y = [0.0] * len(x)
        x1 = x2 = y1 = y2 = 0.0
        for i, v in enumerate(x):
            r = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, v, y1, r
            y[i] = r
        x = y
    return [v * v for v in x]


def block_powers(channels, rate):
    """Mean square summed over channels, per 400 ms block stepped by 100 ms."""
    squares = [k_weighted_squares(c, rate) for c in channels]
    n = len(squares[0])
    step, size = rate // 10, rate * 4 // 10
    # Running sums of 100 ms quarters, four to a block.
    quarters = []
    for start in range(0, n - step + 1, step):
        quarters.append(sum(sum(s[start:start + step]) for s in squares) / step)
    return [sum(quarters[i:i + 4]) / 4 for i in range(0, len(quarters) - 3)]


def lufs(power):
    return -0.691 + 10 * math.log10(power) if power > 0 else float("-inf")


def integrated(blocks):
    gated = [p for p in blocks if lufs(p) > -70]
    if not gated:
        return float("-inf")
    relative = lufs(sum(gated) / len(gated)) - 10
    gated = [p for p in gated if lufs(p) > relative]
    return lufs(sum(gated) / len(gated)) if gated else float("-inf")


def describe(name, samples, channels, rate):
    split = [[samples[i] / FULL for i in range(c, len(samples), channels)] for c in range(channels)]
    peak = max((abs(v) for v in samples), default=0)
    clipped = sum(1 for v in samples if v >= 32767 or v <= -32767)
    dc = max((abs(sum(c) / len(c)) for c in split if c), default=0.0)
    blocks = block_powers(split, rate) if len(split[0]) >= rate * 4 // 10 else []
    loud = integrated(blocks)
    momentary = lufs(max(blocks)) if blocks else float("-inf")
    peak_db = 20 * math.log10(peak / FULL) if peak else float("-inf")
    print(f"{name}: seconds={len(split[0]) / rate:.1f} integrated={loud:.1f} LUFS "
          f"momentary-max={momentary:.1f} LUFS peak={peak_db:.2f} dBFS clipped={clipped} dc={dc:.5f}")


def main(argv):
    if len(argv) < 3 or argv[1] not in ("raw", "wav"):
        print(__doc__, file=sys.stderr)
        return 2
    if argv[1] == "raw":
        data = open(argv[2], "rb").read()
        spans = [int(v) for v in argv[3:]] or [0, len(data)]
        for start, end in zip(spans[0::2], spans[1::2]):
            start -= start % 4
            end = min(end - end % 4, len(data))
            samples = array.array("h")
            samples.frombytes(data[start:end])
            if sys.byteorder == "big":
                samples.byteswap()
            describe(f"bytes {start}-{end}", samples, 2, RATE)
    else:
        for path in argv[2:]:
            with wave.open(path, "rb") as w:
                assert w.getsampwidth() == 2, path
                samples = array.array("h")
                samples.frombytes(w.readframes(w.getnframes()))
                if sys.byteorder == "big":
                    samples.byteswap()
                # A short sound is padded to one block, so that it has a loudness at all.
                block = w.getframerate() * 4 // 10 * w.getnchannels()
                if len(samples) < block:
                    samples.extend([0] * (block - len(samples)))
                describe(path.rsplit("/", 1)[-1], samples, w.getnchannels(), w.getframerate())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
