// SPDX-License-Identifier: MIT
// The floating-point fault policy of a run and the checked operations that
// put it in force.
//
// A run ends at the first invalid operation ("Domain"), division of a
// finite non-zero value by zero ("Divide by 0") or overflow of a finite
// result stored to single precision ("Overflow"): fp_fault writes
// "Floating point error: %s.\n" to the standard error and ends the process
// with status 1. Denormals, underflow and inexact results are no faults.
//
// The checks are explicit instead of hardware traps: Clang folds 1/0 and an
// overflowing product at compile time and compiles `<` to an instruction
// that raises nothing on a quiet NaN, so a trap would fire under one
// compiler and not under the other, and x87 exceptions only arrive at the
// next x87 instruction. Quiet NaNs pass through arithmetic as IEEE 754 has
// them; a signaling NaN operand is an invalid operation.
//
// Coordinates and bounds are handled as their bits until they are
// classified: on x87 a float that passes through a register has its
// signaling NaN quieted, and on RISC-V an arithmetic result never keeps a
// NaN's payload.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "axis_summary.h"
#include "extended.h"
#include "float_bits.h"

// Puts the policy's arithmetic in force for the process, whatever start-up
// code set before main: round to nearest, every exception masked, denormal
// operands and results kept, never flushed to zero (the modes SSE and
// AArch64 have for that are cleared), and on x86 the x87 registers at
// their full 64-bit significand. Called first thing in a run.
void fp_policy_in_force();

[[noreturn]] void fp_fault(const char* kind);

inline std::uint32_t fp_bits(const float& v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline float fp_from_bits(std::uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// True for bits of a NaN.
bool fp_is_nan(std::uint32_t bits);

// The bits of a × b rounded once to single precision, for a given by its
// bits. 0 × infinity is "Domain"; a finite product beyond the single range
// is "Overflow"; an infinity times a finite non-zero value is an infinity.
// A quiet NaN a is the result, bit for bit; a signaling NaN a is "Domain".
// b is never a NaN.
std::uint32_t fp_scale_bits(std::uint32_t a, float b);

// a × b as above for two values; a quiet NaN b is the result.
float fp_mul(float a, float b);

// True when every product of a coordinate on the axis with the factor is
// plain: no NaN, no 0 × infinity, no overflow (the largest finite
// magnitude gives the largest product, and rounding keeps that order).
// Then fp_plain_product gives each product, without a check. The factor
// is never a NaN.
bool fp_scale_is_plain(const AxisSummary& axis, float factor);

// The bits of a × b, for an a given by its bits, on a plain axis. The
// product of two floats rounded once is what float multiplication gives
// on every IEEE 754 platform: in float itself, or exact in double or in
// the x87 registers and then rounded by the store that the bits force.
inline std::uint32_t fp_plain_product(std::uint32_t a, float b)
{
    assert(!fp_is_nan(a) && !fp_is_nan(fp_bits(b)));
    return fp_bits(fp_from_bits(a) * b);
}

// hi − lo of two bounds, rounded once to the 64-bit significand. A
// signaling NaN is "Domain"; an infinity minus itself is "Domain"; a quiet
// NaN gives a NaN.
Extended fp_extent(const float& hi, const float& lo);

// n / d rounded once to the 64-bit significand. 0 / 0 and infinity /
// infinity are "Domain"; finite non-zero / 0 is "Divide by 0"; infinity /
// 0 is an infinity; a NaN gives a NaN.
Extended fp_quotient(const Extended& n, const Extended& d);

// v rounded to nearest single precision; a finite v that leaves the single
// range is "Overflow".
float fp_to_single(const Extended& v);

// digits × 10^e10 rounded once to the 64-bit significand; beyond the
// extended range it is "Overflow".
Extended fp_decimal(std::uint64_t digits, long e10);
