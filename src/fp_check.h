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
#pragma once

[[noreturn]] void fp_fault(const char* kind);

// a < b as an ordered comparison: a NaN on either side is "Domain".
bool fp_less(float a, float b);

// a × b rounded once to single precision. 0 × infinity is "Domain"; a
// finite product beyond the single range is "Overflow"; an infinity times a
// finite non-zero value is an infinity. A quiet NaN operand is the result,
// bit for bit.
float fp_mul(float a, float b);

// hi − lo in extended precision, rounded once to the 64-bit significand
// (exact unless the two are more than about 2^40 apart in magnitude). An
// infinity minus itself is "Domain".
long double fp_extent(float hi, float lo);

// n / d in extended precision, rounded once to the 64-bit significand.
// 0 / 0 and infinity / infinity are "Domain"; finite non-zero / 0 is
// "Divide by 0"; infinity / 0 is an infinity.
long double fp_quotient(long double n, long double d);

// v rounded to nearest single precision; a finite v that leaves the single
// range is "Overflow".
float fp_to_single(long double v);

// True for a NaN whose quiet bit is clear.
bool fp_is_signaling(float v);
