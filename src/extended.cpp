// SPDX-License-Identifier: MIT
// Exact integer arithmetic for the extended-precision steps. Every result
// is formed as an integer m and a power of two, m × 2^e, with enough bits
// (at least 65, and a sticky flag for whatever lies below) that rounding it
// once to a 64-bit significand is exact. Only 32-bit limbs and 64-bit
// products are used, so the same code serves targets without a 128-bit
// integer (i686).

#include "extended.h"

#include <cassert>

#include "float_bits.h"

namespace {

// A non-negative integer of up to N 32-bit limbs, least significant first.
template <int N> struct Wide {
    std::uint32_t limb[N] = {};
};

template <int N> Wide<N> wide_from(std::uint64_t v)
{
    Wide<N> w;
    w.limb[0] = static_cast<std::uint32_t>(v);
    w.limb[1] = static_cast<std::uint32_t>(v >> 32);
    return w;
}

template <int N> bool is_zero(const Wide<N>& w)
{
    for (std::uint32_t l : w.limb)
        if (l != 0)
            return false;
    return true;
}

template <int N> long bit_length(const Wide<N>& w)
{
    for (int i = N - 1; i >= 0; --i) {
        if (w.limb[i] == 0)
            continue;
        long n = 32L * i;
        for (std::uint32_t top = w.limb[i]; top != 0; top >>= 1)
            ++n;
        return n;
    }
    return 0;
}

template <int N> bool bit(const Wide<N>& w, long i)
{
    return i >= 0 && (w.limb[i / 32] >> (i % 32) & 1u) != 0;
}

// Whether any bit below position i is set.
template <int N> bool any_below(const Wide<N>& w, long i)
{
    long whole = i / 32;
    for (long j = 0; j < whole; ++j)
        if (w.limb[j] != 0)
            return true;
    int rest = static_cast<int>(i % 32);
    return rest != 0 && (w.limb[whole] & ((1u << rest) - 1)) != 0;
}

// The 64 bits from position p up.
template <int N> std::uint64_t bits_from(const Wide<N>& w, long p)
{
    std::uint64_t v = 0;
    for (int j = 63; j >= 0; --j)
        v = v << 1 | (bit(w, p + j) ? 1u : 0u);
    return v;
}

// w × m, over the first `used` limbs (those above are zero); returns how
// many limbs are in use afterwards.
template <int N> int multiply_small(Wide<N>& w, std::uint32_t m, int used)
{
    std::uint64_t carry = 0;
    for (int i = 0; i < used; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(w.limb[i]) * m + carry;
        w.limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0 && used < N)
        w.limb[used++] = static_cast<std::uint32_t>(carry);
    return used;
}

// w × 2^n; the caller keeps the result inside N limbs.
template <int N> Wide<N> shifted_left(const Wide<N>& w, long n)
{
    Wide<N> r;
    long limbs = n / 32;
    int bits = static_cast<int>(n % 32);
    for (long i = N - 1; i >= limbs; --i) {
        std::uint32_t v = w.limb[i - limbs] << bits;
        if (bits != 0 && i - limbs - 1 >= 0)
            v |= w.limb[i - limbs - 1] >> (32 - bits);
        r.limb[i] = v;
    }
    return r;
}

template <int N> int compare(const Wide<N>& a, const Wide<N>& b)
{
    for (int i = N - 1; i >= 0; --i)
        if (a.limb[i] != b.limb[i])
            return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

template <int N> Wide<N> sum(const Wide<N>& a, const Wide<N>& b)
{
    Wide<N> r;
    std::uint64_t carry = 0;
    for (int i = 0; i < N; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(a.limb[i]) + b.limb[i] + carry;
        r.limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return r;
}

// a − b for a >= b.
template <int N> Wide<N> difference(const Wide<N>& a, const Wide<N>& b)
{
    Wide<N> r;
    std::uint32_t borrow = 0;
    for (int i = 0; i < N; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(a.limb[i]) - b.limb[i] - borrow;
        r.limb[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) != 0 ? 1u : 0u;
    }
    return r;
}

// w / 2, rounded down.
template <int N> void halve(Wide<N>& w)
{
    for (int i = 0; i < N; ++i)
        w.limb[i] = w.limb[i] >> 1 | (i + 1 < N ? w.limb[i + 1] << 31 : 0u);
}

// floor(num / den) for a quotient known to be below 2^qbits; returns
// whether a remainder is left.
template <int N> bool divide(Wide<N> num, const Wide<N>& den, int qbits, Wide<N>* q)
{
    *q = Wide<N>{};
    Wide<N> t = shifted_left(den, qbits - 1);   // den × 2^i, i from qbits - 1 down
    for (int i = qbits - 1; i >= 0; --i, halve(t)) {
        if (compare(num, t) >= 0) {
            num = difference(num, t);
            q->limb[i / 32] |= 1u << (i % 32);
        }
    }
    return !is_zero(num);
}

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
