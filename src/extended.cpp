// SPDX-License-Identifier: MIT
// Exact integer arithmetic for the extended-precision steps. Every result
// is formed as an integer m and a power of two, m × 2^e (wide.h), with
// enough bits (at least 65, and a sticky flag for whatever lies below)
// that rounding it once to a 64-bit significand is exact.

#include "extended.h"

#include <cassert>

#include "float_bits.h"
#include "wide.h"

namespace {

// m × 2^e2, plus something below its last bit when sticky, rounded once to
// a 64-bit significand, to nearest with ties to even. m is not zero; when
// sticky is set, m has at least 65 bits, so that the rounding bit is m's.
template <int N> Extended rounded(const Wide<N>& m, long e2, bool sticky)
{
    long length = bit_length(m);
    Extended v{Extended::finite, false, 0, static_cast<int>(e2 + length - 1)};
    if (length <= 64) {
        v.significand = bits_from(m, 0) << (64 - length);
        return v;
    }
    v.significand = bits_from(m, length - 64);
    bool round = bit(m, length - 65);
    bool rest = sticky || any_below(m, length - 65);
    if (round && (rest || (v.significand & 1u) != 0)) {
        if (++v.significand == 0) {
            v.significand = std::uint64_t{1} << 63;
            ++v.exponent;
        }
    }
    return v;
}

// Big enough for digits × 10^4932 (below 2^16444), the largest integer
// that the decimal value forms; the other steps need a few hundred bits.
constexpr int decimal_limbs = 520;
constexpr int small_limbs = 16;

// A written value below 10^-64 (here digits < 10^18 times 10^e10 with
// e10 < -64) is below 10^-47 < 2^-150: a zero for both roundings to single.
constexpr long smallest_e10 = -64;

// 10^4933 is above 2^16384 ≈ 1.19 × 10^4932: any non-zero digits times it
// overflow the extended range.
constexpr long largest_e10 = 4932;

// w × 10^n for a w of at most two limbs.
template <int N> void multiply_pow10(Wide<N>& w, long n)
{
    int used = 2;
    for (; n >= 9; n -= 9)
        used = multiply_small(w, 1000000000u, used);
    for (; n > 0; --n)
        used = multiply_small(w, 10u, used);
}

std::uint32_t sign_bit(bool negative) { return negative ? fp_sign_bit : 0u; }

// Biased exponent and fraction as the bits of a positive finite single.
std::uint32_t single_bits(int biased, std::uint32_t fraction)
{
    return static_cast<std::uint32_t>(biased) << fp_fraction_bits | (fraction & fp_fraction_mask);
}

// A finite significand and exponent to single precision, to nearest with
// ties to even; *overflow when it rounds to 2^128 or more.
std::uint32_t nearest_single(std::uint64_t significand, int top, bool* overflow)
{
    if (top >= 128) {
        *overflow = true;
        return fp_infinity_bits;
    }
    // 24 bits for a normal result; below 2^-126 the last bit is 2^-149.
    int kept = top >= -126 ? 24 : top + 150;
    if (kept < 0)
        return 0;
    if (kept == 0)   // [2^-150, 2^-149): exactly half of 2^-149 goes to even 0
        return significand > (std::uint64_t{1} << 63) ? 1u : 0u;
    int drop = 64 - kept;
    std::uint64_t q = significand >> drop;
    std::uint64_t rest = significand & ((std::uint64_t{1} << drop) - 1);
    std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (q & 1u) != 0))
        ++q;
    if (top < -126)
        return static_cast<std::uint32_t>(q);   // 2^23 here is the smallest normal
    if (q == (std::uint64_t{1} << 24)) {
        q >>= 1;
        if (++top >= 128) {
            *overflow = true;
            return fp_infinity_bits;
        }
    }
    return single_bits(top + fp_exponent_bias, static_cast<std::uint32_t>(q));
}

// What the header promises of every value: a finite one has the top bit
// of its significand set. Only the assertions look at it.
[[maybe_unused]] bool well_formed(const Extended& v)
{
    return v.kind != Extended::finite || (v.significand >> 63) != 0;
}

std::uint32_t special_single(const Extended& v)
{
    switch (v.kind) {
    case Extended::zero:
        return sign_bit(v.negative);
    case Extended::infinite:
        return sign_bit(v.negative) | fp_infinity_bits;
    default:
        return sign_bit(v.negative) | fp_quiet_nan_bits;
    }
}

} // namespace

Extended extended_from_bits(std::uint32_t bits)
{
    bool negative = (bits & fp_sign_bit) != 0;
    int e = static_cast<int>((bits & fp_exponent_mask) >> fp_fraction_bits);
    std::uint32_t m = bits & fp_fraction_mask;
    if (e == static_cast<int>(fp_exponent_all_ones))
        return {m != 0 ? Extended::nan : Extended::infinite, negative, 0, 0};
    if (e == 0 && m == 0)
        return {Extended::zero, negative, 0, 0};
    // A denormal's last bit is 2^-149, as is that of the smallest normal.
    int last = (e == 0 ? 1 : e) - fp_exponent_bias - fp_fraction_bits;
    Extended v = rounded(wide_from<small_limbs>(e == 0 ? m : m | fp_hidden_bit), last, false);
    v.negative = negative;
    return v;
}

bool extended_from_decimal(std::uint64_t digits, long e10, Extended* out)
{
    assert(digits < 1000000000000000000u);
    if (digits == 0 || e10 < smallest_e10) {
        *out = {Extended::zero, false, 0, 0};
        return true;
    }
    if (e10 > largest_e10)
        return false;
    if (e10 >= 0) {
        // An integer: its top 64 bits and whether anything below is set.
        Wide<decimal_limbs> n = wide_from<decimal_limbs>(digits);
        multiply_pow10(n, e10);
        *out = rounded(n, 0, false);
    } else {
        // digits / 10^k: the quotient of digits × 2^s, with s chosen to give
        // it 66 or 67 bits, and the remainder as the sticky bit.
        Wide<small_limbs> n = wide_from<small_limbs>(digits);
        Wide<small_limbs> d = wide_from<small_limbs>(1);
        multiply_pow10(d, -e10);
        long s = bit_length(d) - bit_length(n) + 66;
        if (s < 0)
            s = 0;
        Wide<small_limbs> q;
        bool sticky = divide(shifted_left(n, s), d, 67, &q);
        *out = rounded(q, -s, sticky);
    }
    return out->exponent <= extended_exponent_max;
}

Extended extended_difference(const Extended& hi, const Extended& lo)
{
    assert(hi.kind != Extended::nan && lo.kind != Extended::nan);
    assert(well_formed(hi) && well_formed(lo));
    if (hi.kind == Extended::infinite && lo.kind == Extended::infinite)
        return {hi.negative == lo.negative ? Extended::nan : Extended::infinite, hi.negative, 0, 0};
    if (hi.kind == Extended::infinite)
        return hi;
    if (lo.kind == Extended::infinite)
        return {Extended::infinite, !lo.negative, 0, 0};
    if (hi.kind == Extended::zero && lo.kind == Extended::zero)
        return {Extended::zero, hi.negative && !lo.negative, 0, 0};
    if (lo.kind == Extended::zero)
        return hi;
    if (hi.kind == Extended::zero) {
        Extended v = lo;
        v.negative = !lo.negative;
        return v;
    }
    // Both finite and non-zero: on a common last bit, the magnitudes are
    // integers of a few hundred bits at most (single-precision inputs lie
    // between 2^-149 and 2^128).
    int last_hi = hi.exponent - 63, last_lo = lo.exponent - 63;
    int last = last_hi < last_lo ? last_hi : last_lo;
    Wide<small_limbs> a = shifted_left(wide_from<small_limbs>(hi.significand), last_hi - last);
    Wide<small_limbs> b = shifted_left(wide_from<small_limbs>(lo.significand), last_lo - last);
    Extended v;
    if (hi.negative != lo.negative) {
        v = rounded(sum(a, b), last, false);
        v.negative = hi.negative;
        return v;
    }
    int order = compare(a, b);
    if (order == 0)
        return {Extended::zero, false, 0, 0};
    v = order > 0 ? rounded(difference(a, b), last, false) : rounded(difference(b, a), last, false);
    v.negative = order > 0 ? hi.negative : !hi.negative;
    return v;
}

Extended extended_quotient(const Extended& n, const Extended& d)
{
    assert(n.kind == Extended::finite && d.kind == Extended::finite);
    assert(well_formed(n) && well_formed(d));
    // Both significands lie in [2^63, 2^64), so n × 2^65 / d lies in
    // (2^64, 2^66): 65 or 66 bits, and the remainder is the sticky bit.
    Wide<small_limbs> num = shifted_left(wide_from<small_limbs>(n.significand), 65);
    Wide<small_limbs> q;
    bool sticky = divide(num, wide_from<small_limbs>(d.significand), 66, &q);
    Extended v = rounded(q, static_cast<long>(n.exponent) - d.exponent - 65, sticky);
    v.negative = n.negative != d.negative;
    return v;
}

std::uint32_t extended_to_single(const Extended& v, bool* overflow)
{
    assert(well_formed(v));
    *overflow = false;
    if (v.kind != Extended::finite)
        return special_single(v);
    return sign_bit(v.negative) | nearest_single(v.significand, v.exponent, overflow);
}

std::uint32_t extended_to_single_truncating(const Extended& v)
{
    assert(well_formed(v));
    if (v.kind != Extended::finite)
        return special_single(v);
    std::uint32_t sign = sign_bit(v.negative);
    if (v.exponent >= 128)
        return sign | fp_infinity_bits;
    if (v.exponent == 127)   // steps of 2^104 here: keep the top 24 bits
        return sign | single_bits(127 + fp_exponent_bias, static_cast<std::uint32_t>(v.significand >> 40));
    if (v.exponent < -149)
        return sign;
    bool overflow;
    return sign | nearest_single(v.significand, v.exponent, &overflow);
}

std::uint64_t extended_to_double_bits(const Extended& v)
{
    assert(well_formed(v) && (v.kind == Extended::zero || v.kind == Extended::finite));
    const std::uint64_t sign = v.negative ? std::uint64_t{1} << 63 : 0;
    if (v.kind == Extended::zero)
        return sign;
    // 53 of the 64 bits kept, the 11 below rounded off.
    std::uint64_t q = v.significand >> 11, rest = v.significand & 0x7ffu;
    int exponent = v.exponent;
    if (rest > 0x400u || (rest == 0x400u && (q & 1u) != 0))
        ++q;
    if (q == std::uint64_t{1} << 53) {
        q >>= 1;
        ++exponent;
    }
    assert(exponent >= -1022 && exponent <= 1023 && "a normal double");
    const std::uint64_t biased = static_cast<std::uint64_t>(exponent + 1023);
    return sign | biased << 52 | (q & ((std::uint64_t{1} << 52) - 1));
}
