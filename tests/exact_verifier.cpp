// SPDX-License-Identifier: MIT
// Every check is a few signed sums of terms ±m × 2^t, whose sign is found
// by adding the positive and the negative terms on a common last bit and
// comparing the two totals.

#include "exact_verifier.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace {

// A non-negative integer in 32-bit limbs, least significant first, with no
// zero limb on top (zero has no limbs at all).
using Limbs = std::vector<std::uint32_t>;

void trim(Limbs& a)
{
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

Limbs limbs_of(std::uint64_t v)
{
    Limbs a{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
    trim(a);
    return a;
}

Limbs times(const Limbs& a, const Limbs& b)
{
    if (a.empty() || b.empty())
        return {};
    Limbs r(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            // at most (2^32 − 1)^2 + 2 (2^32 − 1) = 2^64 − 1
            std::uint64_t t = static_cast<std::uint64_t>(a[i]) * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        r[i + b.size()] = static_cast<std::uint32_t>(carry);
    }
    trim(r);
    return r;
}

// a × 2^n for n >= 0.
Limbs shifted(const Limbs& a, long n)
{
    if (a.empty())
        return {};
    Limbs r(static_cast<std::size_t>(n / 32), 0);
    int bits = static_cast<int>(n % 32);
    std::uint32_t carry = 0;
    for (std::uint32_t l : a) {
        r.push_back(bits == 0 ? l : l << bits | carry);
        carry = bits == 0 ? 0 : l >> (32 - bits);
    }
    r.push_back(carry);
    trim(r);
    return r;
}

Limbs plus(const Limbs& a, const Limbs& b)
{
    const Limbs& longer = a.size() >= b.size() ? a : b;
    const Limbs& shorter = a.size() >= b.size() ? b : a;
    Limbs r;
    r.reserve(longer.size() + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(longer[i]) + (i < shorter.size() ? shorter[i] : 0u) + carry;
        r.push_back(static_cast<std::uint32_t>(t));
        carry = t >> 32;
    }
    if (carry != 0)
        r.push_back(static_cast<std::uint32_t>(carry));
    return r;
}

int compare(const Limbs& a, const Limbs& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// 5^n; the decimal checks ask for the same few powers again and again.
const Limbs& five_to(long n)
{
    static std::vector<Limbs> powers{Limbs{1}};
    while (static_cast<long>(powers.size()) <= n)
        powers.push_back(times(powers.back(), Limbs{5}));
    return powers[static_cast<std::size_t>(n)];
}

// ±magnitude × 2^two.
struct Term {
    bool negative;
    Limbs magnitude;
    long two;
};

using Sum = std::vector<Term>;

// The sign of the sum: -1, 0 or 1.
int sign_of(const Sum& terms)
{
    long last = LONG_MAX;
    for (const Term& t : terms)
        if (!t.magnitude.empty() && t.two < last)
            last = t.two;
    Limbs positive, negative;
    for (const Term& t : terms) {
        if (t.magnitude.empty())
            continue;
        Limbs& side = t.negative ? negative : positive;
        side = plus(side, shifted(t.magnitude, t.two - last));
    }
    return compare(positive, negative);
}

Sum negated(Sum terms)
{
    for (Term& t : terms)
        t.negative = !t.negative;
    return terms;
}

Sum with(Sum terms, const Term& t)
{
    terms.push_back(t);
    return terms;
}

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

// The magnitude of a finite extended value as a term.
Term magnitude(const Extended& v)
{
    return {false, limbs_of(v.significand), static_cast<long>(v.exponent) - 63};
}

// Whether c × s × 2^k is the positive value of `exact`, times the positive
// factor c, rounded to nearest with ties to even: the exact value lies no
// more than half a step c × 2^(k−1) above and below it, a quarter step
// below when s begins its binade (the values below are twice as dense),
// and on the half step only for an even s.
std::string check_nearest(const Sum& exact, const Limbs& c, std::uint64_t s, long k, bool binade_start)
{
    Limbs result = times(c, limbs_of(s));
    int above = sign_of(with(with(exact, {true, result, k}), {true, c, k - 1}));
    int below = sign_of(with(with(negated(exact), {false, result, k}), {true, c, binade_start ? k - 2 : k - 1}));
    if (above > 0)
        return "too small: the exact value lies more than half a step above it";
    if (below > 0)
        return "too large: the exact value lies more than half a step below it";
    if ((above == 0 || below == 0) && s % 2 != 0)
        return "a tie went to the odd neighbour";
    return "";
}

std::string check_finite(const Extended& r, bool negative)
{
    if (r.kind != Extended::finite)
        return "not a finite non-zero value";
    if ((r.significand & top_bit) == 0)
        return "the significand's top bit is clear";
    if (r.negative != negative)
        return "the wrong sign";
    return "";
}

std::string check_special(const Extended& r, Extended::Kind kind, bool negative)
{
    if (r.kind != kind)
        return "the wrong kind";
    if (r.negative != negative)
        return "the wrong sign";
    return "";
}

// The parts of single-precision bits, laid out here once more (sign, 8
// exponent bits, 23 fraction bits) so that nothing is taken from the code
// under test.
struct Single {
    bool negative;
    std::uint32_t biased;
    std::uint32_t fraction;
};

Single parts(std::uint32_t bits)
{
    return {(bits >> 31) != 0, bits >> 23 & 0xffu, bits & 0x7fffffu};
}

// The significand and the power of two of its last bit, of finite bits.
std::uint64_t single_significand(const Single& f) { return f.biased == 0 ? f.fraction : f.fraction | 1u << 23; }
long single_last_bit(const Single& f) { return (f.biased == 0 ? 1L : static_cast<long>(f.biased)) - 150; }

// A zero, an infinity or a NaN of an extended value as single bits: the
// same kind and sign, a NaN a quiet one.
std::string check_single_special(const Extended& v, std::uint32_t bits)
{
    Single f = parts(bits);
    if (f.negative != v.negative)
        return "the wrong sign";
    bool right = v.kind == Extended::zero       ? f.biased == 0 && f.fraction == 0
                 : v.kind == Extended::infinite ? f.biased == 0xff && f.fraction == 0
                                                : f.biased == 0xff && (f.fraction & 0x400000u) != 0;
    return right ? "" : "not the zero, infinity or quiet NaN it must be";
}

// Finite bits f as the nearest rounding of the positive value x.
std::string check_single_nearest(const Sum& x, const Single& f)
{
    if (f.biased == 0xff)
        return "an infinity or NaN for a value inside the single range";
    // Below the smallest normal the steps stay 2^-149: no binade starts there.
    bool binade_start = f.fraction == 0 && f.biased >= 2;
    return check_nearest(x, Limbs{1}, single_significand(f), single_last_bit(f), binade_start);
}

int compare_with_power(const Sum& x, std::uint64_t m, long two)
{
    return sign_of(with(x, {true, limbs_of(m), two}));
}

std::string hex(std::uint64_t v)
{
    char b[24];
    std::snprintf(b, sizeof b, "%08x%08x", static_cast<unsigned>(v >> 32), static_cast<unsigned>(v & 0xffffffffu));
    return b;
}

} // namespace

std::string describe(const Extended& v)
{
    const char* sign = v.negative ? "-" : "+";
    switch (v.kind) {
    case Extended::zero:
        return std::string(sign) + "0";
    case Extended::infinite:
        return std::string(sign) + "inf";
    case Extended::nan:
        return std::string(sign) + "nan";
    default:
        return std::string(sign) + "0x" + hex(v.significand) + "p" + std::to_string(v.exponent - 63L);
    }
}

std::string verify_from_bits(std::uint32_t bits, const Extended& result)
{
    Single f = parts(bits);
    if (f.biased == 0xff)
        return check_special(result, f.fraction != 0 ? Extended::nan : Extended::infinite, f.negative);
    if (f.biased == 0 && f.fraction == 0)
        return check_special(result, Extended::zero, f.negative);
    std::string wrong = check_finite(result, f.negative);
    if (!wrong.empty())
        return wrong;
    Sum difference{magnitude(result), {true, limbs_of(single_significand(f)), single_last_bit(f)}};
    return sign_of(difference) == 0 ? "" : "not the bits' exact value";
}

std::string verify_decimal(std::uint64_t digits, long e10, bool in_range, const Extended& result)
{
    if (digits == 0)
        return in_range ? check_special(result, Extended::zero, false) : "zero reported out of range";
    // digits × 10^e10 = digits × 5^e10 × 2^e10. For a negative power both
    // sides are taken times 5^−e10, which leaves a power of two alone.
    Sum exact;
    Limbs c{1};
    if (e10 >= 0 && e10 <= 5000) {
        exact.push_back({false, times(limbs_of(digits), five_to(e10)), e10});
    } else if (e10 < 0) {
        // A zero past 10^-400 is checked as at 10^-400: a smaller power
        // only takes the value further below 2^-150.
        long m = result.kind == Extended::zero && -e10 > 400 ? 400 : -e10;
        exact.push_back({false, limbs_of(digits), -m});
        c = five_to(m);
    }
    // The halfway point between the largest finite value, (2^64 − 1) ×
    // 2^16320, and 2^16384 is (2^65 − 1) × 2^16319; a tie there goes to the
    // even 2^16384. 10^5000 is beyond it, and a value with a negative
    // power of ten is below 10^18.
    bool reaches = e10 > 5000 ||
                   (e10 >= 0 && sign_of(with(with(exact, {true, Limbs{1}, 16384}), {false, Limbs{1}, 16319})) >= 0);
    if (!in_range)
        return reaches ? "" : "reported out of range, but rounds below 2^16384";
    if (reaches)
        return "rounds to 2^16384 or more, but was not reported out of range";
    if (result.kind == Extended::zero) {
        if (result.negative)
            return "a negative zero";
        return sign_of(with(exact, {true, c, -150})) < 0 ? "" : "a zero for a value of 2^-150 or more";
    }
    std::string wrong = check_finite(result, false);
    if (!wrong.empty())
        return wrong;
    if (result.exponent > 16383)
        return "an exponent beyond the extended range";
    return check_nearest(exact, c, result.significand, result.exponent - 63L, result.significand == top_bit);
}

std::string verify_difference(const Extended& hi, const Extended& lo, const Extended& result)
{
    if (hi.kind == Extended::nan || lo.kind == Extended::nan)
        return "a NaN operand";
    if (hi.kind == Extended::infinite && lo.kind == Extended::infinite)
        return hi.negative == lo.negative ? (result.kind == Extended::nan ? "" : "not a NaN")
                                          : check_special(result, Extended::infinite, hi.negative);
    if (hi.kind == Extended::infinite)
        return check_special(result, Extended::infinite, hi.negative);
    if (lo.kind == Extended::infinite)
        return check_special(result, Extended::infinite, !lo.negative);
    Sum exact;
    if (hi.kind == Extended::finite) {
        exact.push_back(magnitude(hi));
        exact.back().negative = hi.negative;
    }
    if (lo.kind == Extended::finite) {
        exact.push_back(magnitude(lo));
        exact.back().negative = !lo.negative;
    }
    int sign = sign_of(exact);
    if (sign == 0) {
        // x − x is +0; of two zeros only (−0) − (+0) is −0.
        bool negative = hi.kind == Extended::zero && lo.kind == Extended::zero && hi.negative && !lo.negative;
        return check_special(result, Extended::zero, negative);
    }
    std::string wrong = check_finite(result, sign < 0);
    if (!wrong.empty())
        return wrong;
    return check_nearest(sign > 0 ? exact : negated(exact), Limbs{1}, result.significand, result.exponent - 63L,
                         result.significand == top_bit);
}

std::string verify_quotient(const Extended& n, const Extended& d, const Extended& result)
{
    if (n.kind != Extended::finite || d.kind != Extended::finite)
        return "an operand that is not finite and non-zero";
    std::string wrong = check_finite(result, n.negative != d.negative);
    if (!wrong.empty())
        return wrong;
    // q ≈ n / d is checked as q × d ≈ n, with the steps taken times d.
    long k = (result.exponent - 63L) + (d.exponent - 63L);
    return check_nearest(Sum{magnitude(n)}, limbs_of(d.significand), result.significand, k,
                         result.significand == top_bit);
}

std::string verify_single_nearest(const Extended& v, std::uint32_t bits, bool overflow)
{
    if (v.kind != Extended::finite)
        return overflow ? "overflow reported for a zero, infinity or NaN" : check_single_special(v, bits);
    Single f = parts(bits);
    if (f.negative != v.negative)
        return "the wrong sign";
    Sum x{magnitude(v)};
    // The halfway point between the largest float, (2^24 − 1) × 2^104, and
    // 2^128 is (2^25 − 1) × 2^103; a tie there goes to the even 2^128.
    if (compare_with_power(x, (1u << 25) - 1, 103) >= 0) {
        if (!overflow)
            return "rounds to 2^128 or more, but no overflow was reported";
        return f.biased == 0xff && f.fraction == 0 ? "" : "an overflow that is not an infinity";
    }
    if (overflow)
        return "overflow reported for a value that rounds below 2^128";
    return check_single_nearest(x, f);
}

std::string verify_single_truncating(const Extended& v, std::uint32_t bits)
{
    if (v.kind != Extended::finite)
        return check_single_special(v, bits);
    Single f = parts(bits);
    if (f.negative != v.negative)
        return "the wrong sign";
    Sum x{magnitude(v)};
    if (compare_with_power(x, 1, 128) >= 0)
        return f.biased == 0xff && f.fraction == 0 ? "" : "not an infinity for 2^128 or more";
    if (compare_with_power(x, 1, 127) >= 0) {
        // Truncated: the float is at most the value, and the next one up
        // (2^104 further) is above it.
        if (f.biased != 254)
            return "not in [2^127, 2^128) for a value there";
        Term t{true, limbs_of(single_significand(f)), single_last_bit(f)};
        if (sign_of(with(x, t)) < 0)
            return "above the value in [2^127, 2^128), where it must be truncated";
        if (sign_of(with(with(x, t), {true, Limbs{1}, 104})) >= 0)
            return "more than a step below the value in [2^127, 2^128)";
        return "";
    }
    if (compare_with_power(x, 1, -149) < 0)
        return f.biased == 0 && f.fraction == 0 ? "" : "not a zero below 2^-149";
    return check_single_nearest(x, f);
}
