// SPDX-License-Identifier: MIT
// The layout of a single-precision value's bits (IEEE 754 binary32), named
// once for every part that handles floats as their bits: the reader, the
// exact extended steps, the fault checks and the model file scan.
#pragma once

#include <cstdint>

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
