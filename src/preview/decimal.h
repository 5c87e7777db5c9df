// SPDX-License-Identifier: MIT
// Exact values of the preview and their decimal texts, formed with integer
// arithmetic only: the same digits on every target, whatever its C
// library's printf or its floating-point unit would make of them.
#pragma once

#include <cstdint>
#include <string>

#include "natural.h"

// ±magnitude × 2^exponent.
struct Dyadic {
    bool negative;
    Natural magnitude;
    int exponent;
};

// The exact value of a finite single-precision number given by its bits.
Dyadic dyadic_of_single(std::uint32_t bits);

// The value rounded to `decimals` places, ties to even, as printf's "%.Nf"
// prints it: a minus sign whenever the value is negative, a zero of it
// included.
std::string fixed_text(const Dyadic& v, int decimals);

// The value rounded to `precision` significant digits, ties to even, as
// printf's "%.Pg" prints it: plain below 10^precision and from 10^-4 on,
// otherwise with an exponent of at least two digits ("3.40282347e+38"),
// trailing zeros dropped, and a zero as "0" or "-0".
std::string general_text(const Dyadic& v, int precision);

// A single-precision number as "%.9g" prints it, which reads back as the
// same number; an infinity is "inf" or "-inf", any NaN "nan".
std::string single_text(std::uint32_t bits);

// The bits of the single-precision number nearest to n / d, ties to even,
// for n and d above zero; `sticky` stands for an amount that is more than
// zero but less than any step between two rounding boundaries, and only
// decides a value that is exactly on one. *overflow is set when the value
// rounds beyond the largest finite single; the bits are then those of an
// infinity.
std::uint32_t nearest_single(const Natural& n, const Natural& d, bool sticky, bool* overflow);
