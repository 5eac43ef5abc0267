#!/usr/bin/env python3
"""Derives the decimal scaling constants of io/decimal_power_table.hpp.

Each constant is the x87 extended value (64-bit significand, explicit top bit,
exponent biased by 16383) nearest to its power of ten, ties to even, then moved
by a fixed number of units in the last significand bit. Exact rational
arithmetic only; run it once and paste its output into the header.

With --scale DIGITS EXPONENT ... it also prints, for reference tests, the
extended value that the decimal scanner must produce for a digit string held
in its 96-bit accumulator and a decimal exponent: the accumulator cut to its
top 64 bits, then one product per set exponent bit from 256 down to 1, each
rounded to extended (nearest, ties to even).
"""
import sys
from fractions import Fraction

POWERS = [256, 128, 64, 32, 16, 8, 4, 2, 1]
OFFSETS_UP = {256: -2, 128: -1}
OFFSETS_DOWN = {256: 144, 128: 83, 64: 32, 32: 20, 16: 11, 8: 4, 4: 2, 2: 1, 1: 0}


def nearest_extended(x: Fraction):
    """Returns (unbiased exponent, 64-bit significand) of the extended value nearest x > 0."""
    e = x.numerator.bit_length() - x.denominator.bit_length()
    # Make 2^e <= x < 2^(e+1).
    while Fraction(2) ** e > x:
        e -= 1
    while Fraction(2) ** (e + 1) <= x:
        e += 1
    scaled = x / Fraction(2) ** (e - 63)  # in [2^63, 2^64)
    mant = scaled.numerator // scaled.denominator
    rest = scaled - mant
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and mant & 1):
        mant += 1
    if mant == 1 << 64:
        mant >>= 1
        e += 1
    return e, mant


def entry(x: Fraction, offset: int):
    e, mant = nearest_extended(x)
    mant += offset
    assert (1 << 63) <= mant < (1 << 64), "offset crosses a binade"
    return 16383 + e, mant


def table():
    up = {p: entry(Fraction(10) ** p, OFFSETS_UP.get(p, 0)) for p in POWERS}
    down = {p: entry(Fraction(10) ** -p, OFFSETS_DOWN.get(p, 0)) for p in POWERS}
    return up, down


def as_fraction(se, mant):
    return Fraction(mant) * Fraction(2) ** (se - 16383 - 63)


def scaled(digits: str, exponent: int):
    accumulator = int(digits)
    assert accumulator > 0 and len(digits.lstrip("0")) <= 28
    shift = max(0, accumulator.bit_length() - 64)
    value = Fraction((accumulator >> shift) << shift)
    up, down = table()
    entries = up if exponent > 0 else down
    for p in POWERS:
        if abs(exponent) & p:
            e, mant = nearest_extended(value * as_fraction(*entries[p]))
            value = as_fraction(16383 + e, mant)
    return nearest_extended(value)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--scale":
        args = sys.argv[2:]
        for digits, exponent in zip(args[::2], args[1::2]):
            e, mant = scaled(digits, int(exponent))
            print(f"    {{\"{digits}\", {exponent}, 0x{16383 + e:04X}, 0x{mant:016X}}},")
        return
    for sign, offsets in ((1, OFFSETS_UP), (-1, OFFSETS_DOWN)):
        for p in POWERS:
            x = Fraction(10) ** (sign * p)
            se, mant = entry(x, offsets.get(p, 0))
            print(f"    {{0x{se:04X}, 0x{mant:016X}}},  // 10^{sign * p}")


if __name__ == "__main__":
    main()
