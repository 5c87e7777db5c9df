// SPDX-License-Identifier: MIT
#include "fit.h"

#include <cassert>
#include <cstring>

#include "console_text.h"
#include "extended.h"
#include "float_bits.h"
#include "fp_check.h"
#include "number_scan.h"
#include "printed.h"
#include "wide.h"

namespace {

// A decimal width as ±digits × 10^exponent, the digits without leading
// zeros and cut after the 320th significant one; `dropped` says whether a
// digit cut off was not zero. No rounding boundary of a single-precision
// factor (a boundary of 26 bits times an extent of at most 279) has that
// many significant digits, so the cut digits decide nothing but a value
// that the kept ones put exactly on a boundary, and there only whether
// any of them is not zero.
struct Width {
    bool negative = false;
    std::string digits;   // empty for zero
    long exponent = 0;    // of the last kept digit
    bool dropped = false;
};

constexpr std::size_t kept_digits = 320;

// The width's value from the parts kaldofen's reader finds in it: every
// digit, where the reader keeps 18. The written exponent is held by the
// reader within a range far beyond any that matters: a million is beyond
// every single-precision factor already.
Width width_of(const NumberText& t)
{
    Width w;
    w.negative = t.negative;
    long point = 0;   // digits after the full stop
    bool after_point = false;
    for (const char* p = t.digits; p != t.digits_end; ++p) {
        if (*p == '.') {
            after_point = true;
            continue;
        }
        if (after_point)
            ++point;
        if (w.digits.empty() && *p == '0')
            continue;   // a leading zero
        if (w.digits.size() < kept_digits)
            w.digits += *p;
        else {
            w.dropped = w.dropped || *p != '0';
            --point;    // a cut digit before the point moves the last kept one up
        }
    }
    w.exponent = t.exponent - point;
    return w;
}

// Wide enough for every integer of the quotient: the width's 320 digits
// times 2^149 at most, or an extent below 2^279 times 10^411, each shifted
// by up to 150 bits more (below 2^1800).
constexpr int fit_limbs = 64;
using FitInteger = Wide<fit_limbs>;

void times_ten_to(FitInteger& w, long n)
{
    for (; n >= 9; n -= 9)
        multiply_small(w, 1000000000u, fit_limbs);
    for (; n > 0; --n)
        multiply_small(w, 10u, fit_limbs);
}

// The bits of the single-precision number nearest to n / d, ties to even,
// for n and d above zero; `sticky` stands for an amount that is more than
// zero but less than any step between two rounding boundaries, and only
// decides a value that is exactly on one. *overflow is set when the value
// rounds beyond the largest finite single.
std::uint32_t nearest_single(const FitInteger& n, const FitInteger& d, bool sticky, bool* overflow)
{
    *overflow = false;
    // k = floor(log2(n / d)).
    long k = bit_length(n) - bit_length(d);
    bool below = k >= 0 ? compare(n, shifted_left(d, k)) < 0 : compare(shifted_left(n, -k), d) < 0;
    if (below)
        --k;
    if (k >= 128) {
        *overflow = true;
        return fp_infinity_bits;
    }
    // The last bit kept: 2^(k-23) for a normal result, 2^-149 below; the
    // quotient with one bit more, the rounding bit, and the remainder.
    long last = k - fp_fraction_bits;
    if (last < -149)
        last = -149;
    FitInteger num = n, den = d;
    if (last - 1 >= 0)
        den = shifted_left(den, last - 1);
    else
        num = shifted_left(num, 1 - last);
    FitInteger q2;
    bool rest = divide(num, den, fp_fraction_bits + 3, &q2);
    std::uint64_t q = bits_from(q2, 0);
    const bool round = (q & 1u) != 0;
    q >>= 1;
    if (round && (rest || sticky || (q & 1u) != 0))
        ++q;
    // q includes the leading bit, which carries into the exponent field
    // when the rounding reaches the next power of two.
    std::uint64_t bits = (static_cast<std::uint64_t>(last + 149) << fp_fraction_bits) + q;
    if (bits >= fp_infinity_bits) {
        *overflow = true;
        return fp_infinity_bits;
    }
    return static_cast<std::uint32_t>(bits);
}

// A finite float in units of 2^-149, by its sign.
FitInteger magnitude_of(std::uint32_t bits)
{
    const int biased = static_cast<int>((bits & fp_exponent_mask) >> fp_fraction_bits);
    std::uint32_t m = bits & fp_fraction_mask;
    if (biased != 0)
        m |= fp_hidden_bit;
    return shifted_left(wide_from<fit_limbs>(m), biased == 0 ? 0 : biased - 1);
}

// hi - lo of two finite bounds, lo <= hi, exactly in units of 2^-149.
FitInteger exact_extent(std::uint32_t lo, std::uint32_t hi)
{
    const FitInteger l = magnitude_of(lo), h = magnitude_of(hi);
    const bool lo_negative = (lo & fp_sign_bit) != 0, hi_negative = (hi & fp_sign_bit) != 0;
    if (lo_negative != hi_negative)
        return sum(h, l);
    return hi_negative ? difference(l, h) : difference(h, l);
}

// Whether kaldofen's reader takes the word's number back to the factor.
bool reads_back(const std::string& number, std::uint32_t bits)
{
    ArgWord w;
    std::string word = "SA=" + number;
    return scan_argument(word.c_str(), &w) == 3 && fp_bits(w.value) == bits;
}

std::string double_text(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return printed(preview_text::number, v);
}

// The factor's number for the word: "%.9g" of it, which reads back as the
// same float wherever kaldofen's reader rounds to nearest. Where it does
// not, nine digits that fall below the factor read as the float below it
// (from 2^127 on, where the reader truncates toward zero) or as 0 (the
// least denormal, below which it gives 0): there the number is that of
// the factor raised by half the last place of a 24-bit significand (a
// double, exact), whose nine digits lie above the factor and below the
// next float, and so read back as the factor.
std::string factor_text(std::uint32_t bits)
{
    std::string text = printed(preview_text::number, static_cast<double>(fp_from_bits(bits)));
    if (reads_back(text, bits))
        return text;
    Extended v = extended_from_bits(bits);
    assert(v.kind == Extended::finite);
    v.significand += std::uint64_t{1} << (63 - 24);   // no carry: a float's significand has 24 bits
    text = double_text(extended_to_double_bits(v));
    assert(reads_back(text, bits));
    return text;
}

} // namespace

bool is_width(const std::string& text)
{
    NumberText t;
    return read_number_text(text.c_str(), &t) && t.special == '\0' && t.end == text.c_str() + text.size();
}

bool fit_word(const ModelPoints& m, const std::string& width_text, int axis, std::string* word, std::string* refusal)
{
    if (m.nan_scanned) {
        *refusal = printed(preview_text::file_has, m.name.c_str(), preview_text::nan_scanned);
        return false;
    }
    int chosen = -1;
    FitInteger extent;
    for (int a = 0; a < 3; ++a) {
        if (axis >= 0 && a != axis)
            continue;
        std::string problem = axis_problem(m, a);
        if (!problem.empty()) {
            *refusal = printed(preview_text::no_factor_fits, problem.c_str());
            return false;
        }
        // hi - lo exactly, in units of 2^-149, the last bit of every float.
        FitInteger e = exact_extent(m.lo[a], m.hi[a]);
        if (chosen < 0 || compare(e, extent) > 0) {
            chosen = a;
            extent = e;
        }
    }
    const char name = "xyz"[chosen];
    if (is_zero(extent)) {
        *refusal = printed(preview_text::extent_zero, name, width_text.c_str());
        return false;
    }
    assert(is_width(width_text));
    NumberText parts;
    read_number_text(width_text.c_str(), &parts);
    const Width w = width_of(parts);
    std::uint32_t bits = 0;
    if (!w.digits.empty()) {
        // |width| lies in [10^lead, 10^(lead+1)); extents lie in
        // [2^-149, 2^129). From 10^78 on, every factor is beyond 2^128;
        // below 10^-91, every one is below 2^-150 and rounds to 0.
        long lead = w.exponent + static_cast<long>(w.digits.size()) - 1;
        bool overflow = lead >= 78;
        if (!overflow && lead >= -91) {
            FitInteger n, d = extent;
            for (char c : w.digits) {
                multiply_small(n, 10u, fit_limbs);
                n = sum(n, wide_from<fit_limbs>(static_cast<std::uint32_t>(c - '0')));
            }
            n = shifted_left(n, 149);
            if (w.exponent >= 0)
                times_ten_to(n, w.exponent);
            else
                times_ten_to(d, -w.exponent);
            bits = nearest_single(n, d, w.dropped, &overflow);
        }
        if (overflow) {
            *refusal = printed(preview_text::factor_too_large, width_text.c_str(), name);
            return false;
        }
        if (bits == 0) {
            *refusal = printed(preview_text::factor_zero, width_text.c_str(), name);
            return false;
        }
        if (w.negative)
            bits |= fp_sign_bit;
    }
    *word = printed(preview_text::fit_word, factor_text(bits).c_str());
    return true;
}
