// SPDX-License-Identifier: MIT
// The layout of a single-precision value's bits (IEEE 754 binary32), named
// once for every part that handles floats as their bits: the reader, the
// exact extended steps, the fault checks and the model file scan.
#pragma once

#include <cstdint>

// Every unit that computes with floats includes this header, so a build
// that gives up IEEE 754 arithmetic for any of them stops here: fast-math
// and its parts drop the NaN and infinity checks, fold away the sign of
// zero or round a quotient twice, and the rules keep all of those. GCC
// says so through __GCC_IEC_559 for each such flag; Clang only for the
// two whole ones, and the configure step refuses the rest by name.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) ||                 \
    (defined(__GCC_IEC_559) && __GCC_IEC_559 == 0)
#error "kaldofen must not be built with -ffast-math, -Ofast or any flag that gives up IEEE 754 arithmetic"
#endif

inline constexpr std::uint32_t fp_sign_bit = 0x80000000u;
inline constexpr std::uint32_t fp_magnitude_mask = 0x7fffffffu;
// The biased exponent's field and the fraction below it.
inline constexpr std::uint32_t fp_exponent_mask = 0x7f800000u;
inline constexpr std::uint32_t fp_fraction_mask = 0x007fffffu;
inline constexpr int fp_fraction_bits = 23;
// The significand's leading bit, implicit in a normal value.
inline constexpr std::uint32_t fp_hidden_bit = 0x00800000u;
// A biased exponent of all ones: an infinity or a NaN.
inline constexpr std::uint32_t fp_exponent_all_ones = 0xffu;
// The exponent bias: a biased exponent b means 2^(b - 127).
inline constexpr int fp_exponent_bias = 127;
inline constexpr std::uint32_t fp_infinity_bits = 0x7f800000u;
// Set in a quiet NaN, clear in a signaling one.
inline constexpr std::uint32_t fp_quiet_bit = 0x00400000u;
inline constexpr std::uint32_t fp_quiet_nan_bits = fp_infinity_bits | fp_quiet_bit;
