// SPDX-License-Identifier: MIT
// A verifier for the exact extended-precision steps. It never rounds
// anything itself: given a step's operands and the result the step gave,
// it checks with big-integer multiplication, addition and comparison that
// the result is the exact value rounded as the step must round it. For a
// result r = s × 2^k and the exact value x:
//
//   |x − r| ≤ 2^(k−1), equal only for an even s,
//
// with the half step below r a quarter, 2^(k−2), when s is the smallest
// significand of its binade (the numbers below r are twice as dense). A
// quotient n / d is checked as |n − r·d| ≤ d·2^(k−1), and a decimal value
// with a negative power of ten, digits / 10^m, as |digits·2^−m − r·5^m| ≤
// 5^m·2^(k−1): no division anywhere, so the verifier shares no long
// division with the code it checks.
//
// Plain C++17 with 32-bit limbs and 64-bit products: it runs wherever the
// tests run. Each function returns "" when the result is right, and what
// is wrong otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "extended.h"

// extended_from_bits: the value of the single-precision bits, exactly.
std::string verify_from_bits(std::uint32_t bits, const Extended& result);

// extended_from_decimal: digits × 10^e10 rounded to a 64-bit significand,
// to nearest with ties to even; `in_range` false exactly when that
// rounding reaches 2^16384; a zero only for digits 0 or a value below
// 2^-150.
std::string verify_decimal(std::uint64_t digits, long e10, bool in_range, const Extended& result);

// extended_difference: hi − lo rounded to 64 bits, with IEEE 754's signs
// of zeros and infinities (no NaN operand).
std::string verify_difference(const Extended& hi, const Extended& lo, const Extended& result);

// extended_quotient: n / d of finite non-zero values rounded to 64 bits.
std::string verify_quotient(const Extended& n, const Extended& d, const Extended& result);

// extended_to_single: v rounded to a 24-bit significand with gradual
// underflow, to nearest with ties to even; 2^128 − 2^103 or more overflows
// to an infinity.
std::string verify_single_nearest(const Extended& v, std::uint32_t bits, bool overflow);

// extended_to_single_truncating: 2^128 or more an infinity, [2^127, 2^128)
// truncated to 24 bits, a non-zero value below 2^-149 a zero, the rest as
// verify_single_nearest.
std::string verify_single_truncating(const Extended& v, std::uint32_t bits);

// A value for messages: its sign and kind, and a finite one as its
// significand in hexadecimal times the power of two of its last bit.
std::string describe(const Extended& v);
