#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Finds argument words and bound cases where the 64-bit extended step gives
another float than a binary128 step (113 bits) or an exact one, using exact
rational arithmetic only (fractions), and prints them with the bits that
kaldofen must give. The tests' tables take their constructed rows from here.

A decimal case: digits x 10^e within 2^-64 (relative) of a float halfway
point but not on it: rounded to 64 bits it becomes the tie and goes to
even, rounded to 113 bits it stays on its side.

A bound case: width f over the extent hi - lo of a point hi and a point lo
far below it, so that the extent needs more than 64 bits and its rounding
moves the quotient across a float halfway point.
"""
import argparse
import random
from fractions import Fraction


def round_bits(x, p):
    """x (a positive Fraction) rounded to p significant bits, ties to even."""
    e = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** e > x:
        e -= 1
    while Fraction(2) ** (e + 1) <= x:
        e += 1
    scaled = x / Fraction(2) ** (e - p + 1)
    q, r = divmod(scaled.numerator, scaled.denominator)
    twice = 2 * r
    if twice > scaled.denominator or (twice == scaled.denominator and q % 2 == 1):
        q += 1
    return Fraction(q) * Fraction(2) ** (e - p + 1)


def float_bits_nearest(x):
    """A positive Fraction as binary32 bits, nearest even, gradual underflow."""
    if x == 0:
        return 0
    e = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** e > x:
        e -= 1
    while Fraction(2) ** (e + 1) <= x:
        e += 1
    lsb = max(e - 23, -149)
    scaled = x / Fraction(2) ** lsb
    q, r = divmod(scaled.numerator, scaled.denominator)
    if 2 * r > scaled.denominator or (2 * r == scaled.denominator and q % 2 == 1):
        q += 1
    value = Fraction(q) * Fraction(2) ** lsb
    if value >= Fraction(2) ** 128:
        return 0x7f800000
    if value < Fraction(2) ** -126:
        return int(value / Fraction(2) ** -149)
    e = value.numerator.bit_length() - value.denominator.bit_length()
    while Fraction(2) ** e > value:
        e -= 1
    while Fraction(2) ** (e + 1) <= value:
        e += 1
    m = int(value / Fraction(2) ** (e - 23))
    return (e + 127) << 23 | (m & 0x7fffff)


def float_value(bits):
    sign = -1 if bits >> 31 else 1
    e = bits >> 23 & 0xff
    m = bits & 0x7fffff
    if e == 0:
        return sign * Fraction(m) * Fraction(2) ** -149
    return sign * Fraction(m | 0x800000) * Fraction(2) ** (e - 150)


def decimal_cases(rng, wanted):
    found = []
    while len(found) < wanted:
        # a float halfway point H = (2m + 1) x 2^(k - 1), m a 24-bit significand
        m = rng.randrange(1 << 23, 1 << 24)
        k = rng.randrange(-60, 60)
        h = Fraction(2 * m + 1) * Fraction(2) ** (k - 24)
        # its first 18 significant digits, and one more in the last place
        e10 = len(str(int(h))) - 18 if h >= 1 else -18
        while h / Fraction(10) ** e10 >= 10 ** 18:
            e10 += 1
        while h / Fraction(10) ** e10 < 10 ** 17:
            e10 -= 1
        low = int(h / Fraction(10) ** e10)
        for digits in (low, low + 1):
            d = Fraction(digits) * Fraction(10) ** e10
            if d == h or abs(d - h) / h >= Fraction(1, 2 ** 65):
                continue
            r64 = float_bits_nearest(round_bits(d, 64))
            r113 = float_bits_nearest(round_bits(d, 113))
            if r64 != r113:
                found.append(('%de%d' % (digits, e10), r64, r113))
    return found


def bound_cases(rng, wanted):
    found = []
    while len(found) < wanted:
        hi_m = rng.randrange((1 << 23) + 1, 1 << 24, 2)
        # F x 2^25 = H x hi_m + r with a small r: F/hi_m lies a hair from a
        # halfway point H / 2^25, and a point far below hi moves it onto H.
        r = rng.randrange(-40, 41)
        inverse = pow(1 << 25, -1, hi_m)
        f_m = (r * inverse) % hi_m
        while f_m < (1 << 23):
            f_m += hi_m
        if f_m >= (1 << 24):
            continue
        h_num = f_m * (1 << 25) - r
        if h_num % hi_m or (h_num // hi_m) % 2 == 0:
            continue
        H = Fraction(h_num // hi_m)
        a = rng.randrange(-10, 10)
        b = rng.randrange(-10, 10)
        f = Fraction(f_m) * Fraction(2) ** a
        hi = Fraction(hi_m) * Fraction(2) ** b
        target = H * Fraction(2) ** (a - b - 25)
        lo_exact = hi - f / target   # the lo that puts f / (hi - lo) on H
        if lo_exact == 0:
            continue
        lo_bits = float_bits_nearest(abs(lo_exact)) | (0x80000000 if lo_exact < 0 else 0)
        lo = float_value(lo_bits)
        extent = hi - lo
        if lo == 0 or abs(lo) / hi > Fraction(1, 2 ** 41):
            continue
        r64 = float_bits_nearest(round_bits(f / round_bits(extent, 64), 64))
        r113 = float_bits_nearest(round_bits(f / round_bits(extent, 113), 113))
        exact = float_bits_nearest(f / extent)
        if r64 != r113 or r64 != exact:
            hi_bits = float_bits_nearest(hi)
            f_bits = float_bits_nearest(f)
            found.append((hi_bits, lo_bits, f_bits, r64, r113, exact))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--seed', type=int, default=1, help='random seed (default 1)')
    parser.add_argument('--count', type=int, default=4, help='cases of each kind (default 4)')
    args = parser.parse_args()
    rng = random.Random(args.seed)
    print('decimal words: 64-bit step, 113-bit step')
    for word, r64, r113 in decimal_cases(rng, args.count):
        print('  SX=%s  0x%08x  0x%08x' % (word, r64, r113))
    print('bounds: hi, lo, width bits; factor by 64-bit steps, 113-bit steps, exact')
    for hi, lo, f, r64, r113, exact in bound_cases(rng, args.count):
        print('  hi 0x%08x lo 0x%08x width 0x%08x  0x%08x  0x%08x  0x%08x' % (hi, lo, f, r64, r113, exact))


if __name__ == '__main__':
    main()
