// SPDX-License-Identifier: MIT
// Extended precision in exact integer arithmetic: numbers with a 64-bit
// significand and the exponent range of the x87 extended format, rounded
// to nearest with ties to even, and their rounding to single precision.
//
// The host's own extended type is not used: it is the x87 format on x86,
// IEEE binary128 on aarch64, s390x and riscv64 and a pair of doubles on
// POWER, and each would round these steps differently. Here every step is formed
// exactly as an integer and rounded once, so every platform gives the
// same bits. Nothing here ends a run: the fault policy (fp_check) decides
// what a result means.
#pragma once

#include <cstdint>

struct Extended {
    enum Kind : unsigned char { zero, finite, infinite, nan };
    Kind kind;
    bool negative;
    // For a finite value: significand × 2^(exponent − 63), with the top
    // bit of the significand set.
    std::uint64_t significand;
    int exponent;
};

// The largest exponent of a finite extended value; a result that would
// round to 2^(extended_exponent_max + 1) or more overflows.
inline constexpr int extended_exponent_max = 16383;

// The exact value of a single-precision number given by its bits.
Extended extended_from_bits(std::uint32_t bits);

// digits × 10^e10 (digits below 10^18) rounded once to a 64-bit
// significand, positive. Returns false when the rounded value would reach
// 2^16384, the end of the extended range. A value below 2^-150 comes back
// as zero: the extended format would keep it (down to 2^-16445, with
// gradual underflow below 2^-16382), but both roundings to single make it
// a zero of its sign whatever its bits, so no caller can tell.
bool extended_from_decimal(std::uint64_t digits, long e10, Extended* out);

// hi − lo of two single-precision numbers (as extended_from_bits gives
// them) that are not NaNs, formed exactly and rounded once. The same
// infinity on both sides is the caller's to refuse; here it gives a NaN. Exact zeros follow IEEE 754: x − x is +0, and only
// (−0) − (+0) is −0.
Extended extended_difference(const Extended& hi, const Extended& lo);

// n / d of two finite non-zero numbers, formed exactly and rounded once.
Extended extended_quotient(const Extended& n, const Extended& d);

// v rounded to single precision as a store from extended precision does
// it: to nearest, ties to even, with gradual underflow. Sets *overflow
// when a finite v rounds to an infinity.
std::uint32_t extended_to_single(const Extended& v, bool* overflow);

// v rounded to single precision by the argument reader's own rules: 2^128
// or more becomes an infinity, [2^127, 2^128) is truncated toward zero,
// a non-zero magnitude below 2^-149 becomes a zero, the rest rounds to
// nearest, ties to even.
std::uint32_t extended_to_single_truncating(const Extended& v);

// The bits of the double nearest v, ties to even, for a v that is a zero
// or finite within the range of normal doubles (every difference of two
// single-precision numbers is): for the C library to print, without the
// host's own arithmetic, which on x87 would round twice.
std::uint64_t extended_to_double_bits(const Extended& v);
