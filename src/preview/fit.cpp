// SPDX-License-Identifier: MIT
#include "fit.h"

#include "decimal.h"
#include "float_bits.h"
#include "console_text.h"
#include "printed.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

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

Width width_of(const std::string& text)
{
    Width w;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-')
        w.negative = text[i++] == '-';
    long point = 0;   // digits after the full stop
    bool after_point = false;
    for (; i < text.size() && (digit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            after_point = true;
            continue;
        }
        if (after_point)
            ++point;
        if (w.digits.empty() && text[i] == '0')
            continue;   // a leading zero
        if (w.digits.size() < kept_digits)
            w.digits += text[i];
        else {
            w.dropped = w.dropped || text[i] != '0';
            --point;    // a cut digit before the point moves the last kept one up
        }
    }
    // The written exponent, held within a range far beyond any that
    // matters: a million is beyond every single-precision factor already.
    long e = 0;
    if (i < text.size()) {
        ++i;   // e or E
        bool minus = false;
        if (text[i] == '+' || text[i] == '-')
            minus = text[i++] == '-';
        for (; i < text.size(); ++i)
            if (e < 1000000)
                e = e * 10 + (text[i] - '0');
        if (minus)
            e = -e;
    }
    w.exponent = e - point;
    return w;
}

} // namespace

bool is_decimal(const std::string& t)
{
    std::size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0, points = 0;
    for (; i < n && (digit(t[i]) || t[i] == '.'); ++i)
        (t[i] == '.' ? points : digits) += 1;
    if (digits == 0 || points > 1)
        return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        for (; i < n && digit(t[i]); ++i)
            ++exponent_digits;
        if (exponent_digits == 0)
            return false;
    }
    return i == n;
}

bool fit_word(const ModelPoints& m, const std::string& width_text, int axis, std::string* word, std::string* refusal)
{
    if (m.nan_scanned) {
        *refusal = printed(preview_text::file_has, m.name.c_str(), preview_text::nan_scanned);
        return false;
    }
    int chosen = -1;
    Natural extent;
    for (int a = 0; a < 3; ++a) {
        if (axis >= 0 && a != axis)
            continue;
        std::string problem = axis_problem(m, a);
        if (!problem.empty()) {
            *refusal = printed(preview_text::no_factor_fits, problem.c_str());
            return false;
        }
        Dyadic lo = dyadic_of_single(m.lo[a]), hi = dyadic_of_single(m.hi[a]);
        // hi - lo exactly, in units of 2^-149, the last bit of every float.
        Natural l = lo.magnitude << (lo.exponent + 149), h = hi.magnitude << (hi.exponent + 149);
        Natural e = lo.negative == hi.negative ? (hi.negative ? l - h : h - l) : h + l;
        if (chosen < 0 || e > extent) {
            chosen = a;
            extent = e;
        }
    }
    const char name = "xyz"[chosen];
    if (extent.is_zero()) {
        *refusal = printed(preview_text::extent_zero, name, width_text.c_str());
        return false;
    }
    Width w = width_of(width_text);
    std::uint32_t bits = 0;
    if (!w.digits.empty()) {
        // |width| lies in [10^lead, 10^(lead+1)); extents lie in
        // [2^-149, 2^129). From 10^78 on, every factor is beyond 2^128;
        // below 10^-91, every one is below 2^-150 and rounds to 0.
        long lead = w.exponent + static_cast<long>(w.digits.size()) - 1;
        bool overflow = lead >= 78;
        if (!overflow && lead >= -91) {
            Natural n, d = extent;
            for (char c : w.digits) {
                n.multiply_small(10);
                n.add_small(static_cast<std::uint32_t>(c - '0'));
            }
            n <<= 149;
            if (w.exponent >= 0)
                n = n * Natural::power_of_ten(static_cast<int>(w.exponent));
            else
                d = d * Natural::power_of_ten(static_cast<int>(-w.exponent));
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
    *word = printed(preview_text::fit_word, general_text(dyadic_of_single(bits), 9).c_str());
    return true;
}
