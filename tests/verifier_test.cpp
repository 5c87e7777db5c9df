// SPDX-License-Identifier: MIT
// The exact extended-precision steps, and the reader on top of them,
// against the verifier (exact_verifier.h), over a seeded sweep of the cases
// where a rounding goes wrong: decimal words at and one unit in the last
// place beside the halfway points of single precision and of the 64-bit
// significand, exact 64-bit ties, quotients a hair from a 64-bit halfway
// point, extents of bounds far apart, and values at every rounding edge of
// the two conversions to single. It runs on every target, the build
// machine's own hardware aside. First, the verifier must refuse results
// that are wrong by a step, a tie or a sign.
//
// KALDOFEN_VERIFIER_SEED sets the seed and KALDOFEN_VERIFIER_ROUNDS the
// length of the sweep; the default seed is fixed, so that a run is
// repeatable.

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exact_verifier.h"
#include "extended.h"
#include "harness.h"
#include "number_checks.h"

namespace {

Extended finite(std::uint64_t significand, int exponent, bool negative = false)
{
    return {Extended::finite, negative, significand, exponent};
}

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
const Extended plus_zero{Extended::zero, false, 0, 0};
const Extended minus_zero{Extended::zero, true, 0, 0};

// Results worked out by hand (and the ties with Python's fractions), one
// right and one wrong for each check the verifier makes.
TEST(Verifier, AcceptsTheRightResultAndRefusesItsNeighbour)
{
    struct Case {
        const char* what;
        std::string right, wrong;
    };
    const Case cases[] = {
        // 0.1 = 0xcccccccccccccccc|cccc... × 2^-67: up
        {"0.1", verify_decimal(1, -1, true, finite(0xcccccccccccccccdu, -4)),
         verify_decimal(1, -1, true, finite(0xccccccccccccccccu, -4))},
        {"0.1 a step high", "", verify_decimal(1, -1, true, finite(0xcccccccccccccccEu, -4))},
        // exact 64-bit ties: to even, down and up
        {"tie down", verify_decimal(261374076727282869u, 3, true, finite(0xe2b4b41f6d963a30u, 67)),
         verify_decimal(261374076727282869u, 3, true, finite(0xe2b4b41f6d963a31u, 67))},
        {"tie up", verify_decimal(201226581567115559u, 3, true, finite(0xae8946dca8a17006u, 67)),
         verify_decimal(201226581567115559u, 3, true, finite(0xae8946dca8a17005u, 67))},
        // below and just above (2^65 - 1) × 2^16319, the end of the range
        {"near the end", verify_decimal(118973149535723176u, 4915, true, finite(0xffffffffffffffb1u, 16383)),
         verify_decimal(118973149535723176u, 4915, false, finite(0, 0))},
        {"near the end, a step high", "",
         verify_decimal(118973149535723176u, 4915, true, finite(0xffffffffffffffb2u, 16383))},
        {"beyond", verify_decimal(118973149535723177u, 4915, false, finite(0, 0)),
         verify_decimal(118973149535723177u, 4915, true, finite(0xffffffffffffffffu, 16383))},
        {"a zero at 2^-150 or more", "", verify_decimal(71, -47, true, plus_zero)},   // 7.1e-46 > 2^-150
        {"a negative decimal", "", verify_decimal(1, 0, true, finite(0x8000000000000000u, 0, true))},
        // 1 - 3 × 2^-66: 1 is 0.75 of its own half step away but 1.5 half
        // steps of the denser binade below, where 1 - 2^-64 is nearer
        {"binade start",
         verify_difference(finite(0x8000000000000000u, 0), finite(0xc000000000000000u, -65),
                           finite(0xffffffffffffffffu, -1)),
         verify_difference(finite(0x8000000000000000u, 0), finite(0xc000000000000000u, -65),
                           finite(0x8000000000000000u, 0))},
        // 1 - 2^-65: a tie between 1 - 2^-64 (odd) and 1
        {"difference tie",
         verify_difference(finite(0x8000000000000000u, 0), finite(0x8000000000000000u, -65),
                           finite(0x8000000000000000u, 0)),
         verify_difference(finite(0x8000000000000000u, 0), finite(0x8000000000000000u, -65),
                           finite(0xffffffffffffffffu, -1))},
        {"(-0) - (+0)", verify_difference(minus_zero, plus_zero, minus_zero),
         verify_difference(minus_zero, plus_zero, plus_zero)},
        {"x - x", verify_difference(finite(top_bit, 3), finite(top_bit, 3), plus_zero),
         verify_difference(finite(top_bit, 3), finite(top_bit, 3), minus_zero)},
        // 1 / 3 = 0xaaaaaaaaaaaaaaaa|aaa... × 2^-65: up
        {"1 / 3",
         verify_quotient(finite(0x8000000000000000u, 0), finite(0xc000000000000000u, 1),
                         finite(0xaaaaaaaaaaaaaaabu, -2)),
         verify_quotient(finite(0x8000000000000000u, 0), finite(0xc000000000000000u, 1),
                         finite(0xaaaaaaaaaaaaaaaau, -2))},
        {"-1 / 3", "",
         verify_quotient(finite(0x8000000000000000u, 0, true), finite(0xc000000000000000u, 1),
                         finite(0xaaaaaaaaaaaaaaabu, -2))},
        // 2^-150 is half the smallest denormal: to even, zero
        {"2^-150", verify_single_nearest(finite(0x8000000000000000u, -150), 0x00000000u, false),
         verify_single_nearest(finite(0x8000000000000000u, -150), 0x00000001u, false)},
        {"above 2^-150", verify_single_nearest(finite(0x8000000000000001u, -150), 0x00000001u, false),
         verify_single_nearest(finite(0x8000000000000001u, -150), 0x00000000u, false)},
        {"1 + 2^-24", verify_single_nearest(finite(0x8000008000000000u, 0), 0x3f800000u, false),
         verify_single_nearest(finite(0x8000008000000000u, 0), 0x3f800001u, false)},
        // 2 - 3 × 2^-25: 2 is 0.75 of its half step away, but 1.5 of the
        // binade below's
        {"single binade start", verify_single_nearest(finite(0xffffff4000000000u, 0), 0x3fffffffu, false),
         verify_single_nearest(finite(0xffffff4000000000u, 0), 0x40000000u, false)},
        // 2^128 - 2^103: a tie between the largest float (odd) and 2^128
        {"2^128 - 2^103", verify_single_nearest(finite(0xffffff8000000000u, 127), 0x7f800000u, true),
         verify_single_nearest(finite(0xffffff8000000000u, 127), 0x7f7fffffu, false)},
        {"-2^128", verify_single_nearest(finite(0x8000000000000000u, 128, true), 0xff800000u, true),
         verify_single_nearest(finite(0x8000000000000000u, 128, true), 0x7f800000u, true)},
        {"truncated", verify_single_truncating(finite(0xffffff8000000000u, 127), 0x7f7fffffu),
         verify_single_truncating(finite(0xffffff8000000000u, 127), 0x7f800000u)},
        {"truncated, not rounded up", verify_single_truncating(finite(0x800000ffffffffffu, 127), 0x7f000000u),
         verify_single_truncating(finite(0x800000ffffffffffu, 127), 0x7f000001u)},
        {"below 2^-149", verify_single_truncating(finite(0xffffffffffffffffu, -150), 0x00000000u),
         verify_single_truncating(finite(0xffffffffffffffffu, -150), 0x00000001u)},
        {"1.5 × 2^-149", verify_single_truncating(finite(0xc000000000000000u, -149), 0x00000002u),
         verify_single_truncating(finite(0xc000000000000000u, -149), 0x00000001u)},
        {"a quiet NaN", verify_single_truncating({Extended::nan, true, 0, 0}, 0xffc00000u),
         verify_single_truncating({Extended::nan, true, 0, 0}, 0xff800001u)},
        {"the smallest denormal", verify_from_bits(0x00000001u, finite(0x8000000000000000u, -149)),
         verify_from_bits(0x00000001u, finite(0x8000000000000000u, -148))},
        {"-1", verify_from_bits(0xbf800000u, finite(0x8000000000000000u, 0, true)),
         verify_from_bits(0xbf800000u, finite(0x8000000000000000u, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.right, "") << c.what;
        EXPECT_NE(c.wrong, "") << c.what;
    }
}

// ---- the sweep ---------------------------------------------------------

struct Random {
    std::uint64_t s;
    std::uint64_t next()   // splitmix64
    {
        std::uint64_t z = (s += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    long range(long lo, long hi) { return lo + static_cast<long>(below(static_cast<std::uint64_t>(hi - lo + 1))); }
    bool coin() { return (next() & 1) != 0; }
};

struct Tally {
    std::uint64_t cases = 0, failures = 0;
    void check(const std::string& wrong, const std::string& context)
    {
        ++cases;
        if (!wrong.empty() && ++failures <= 20)
            ADD_FAILURE() << context << ": " << wrong;
    }
};

std::string text(const Extended& v) { return describe(v); }

std::string hex32(std::uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", static_cast<unsigned>(v));
    return b;
}

// A non-negative integer in base 10^9, least significant first: how the
// sweep writes an exact binary value as a decimal string.
using Decimal = std::vector<std::uint32_t>;
constexpr std::uint32_t billion = 1000000000u;

void times_small(Decimal& a, std::uint32_t m)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& l : a) {
        std::uint64_t t = static_cast<std::uint64_t>(l) * m + carry;
        l = static_cast<std::uint32_t>(t % billion);
        carry = t / billion;
    }
    for (; carry != 0; carry /= billion)
        a.push_back(static_cast<std::uint32_t>(carry % billion));
}

Decimal decimal_of(std::uint64_t v)
{
    Decimal a;
    for (; v != 0; v /= billion)
        a.push_back(static_cast<std::uint32_t>(v % billion));
    return a;
}

std::string text_of(const Decimal& a)
{
    std::string s = a.empty() ? "0" : std::to_string(a.back());
    for (std::size_t i = a.size() - 1; i-- > 0;) {
        char b[16];
        std::snprintf(b, sizeof b, "%09u", static_cast<unsigned>(a[i]));
        s += b;
    }
    return s;
}

// (2s + 1) × 2^(k − 1) exactly, as digits without trailing zeros and the
// power of ten they need.
struct Written {
    std::string digits;
    long e10;
};

Written midpoint(std::uint64_t s, long k)
{
    // 2s + 1 in decimal: s doubled, then one more (the last limb is even
    // and below 10^9 after the doubling, so no carry).
    Decimal m = decimal_of(s);
    if (m.empty())
        m.push_back(0);
    times_small(m, 2);
    m[0] += 1;
    long e10 = 0;
    if (k - 1 >= 0) {
        long n = k - 1;
        for (; n >= 31; n -= 31)
            times_small(m, 1u << 31);
        times_small(m, 1u << n);
    } else {
        // 2^-n = 5^n / 10^n
        long n = 1 - k;
        e10 = -n;
        for (; n >= 13; n -= 13)
            times_small(m, 1220703125u);   // 5^13
        for (; n > 0; --n)
            times_small(m, 5);
    }
    Written w{text_of(m), e10};
    while (w.digits.size() > 1 && w.digits.back() == '0') {
        w.digits.pop_back();
        ++w.e10;
    }
    return w;
}

std::uint64_t integer_of(const std::string& digits)
{
    std::uint64_t v = 0;
    for (char c : digits)
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

constexpr std::uint64_t ten_to_18 = 1000000000000000000u;

// The digits with a full stop after the first, and the exponent moved
// against it.
std::string scientific(const std::string& digits, long e10)
{
    return digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(e10 + static_cast<long>(digits.size()) - 1);
}

// digits × 10^e10 through both steps, each verified, and the reader on
// the words that write it: as an integer and an exponent, with a full
// stop after the first digit, and for a small value as 0.000ddd.
void check_decimal(std::uint64_t digits, long e10, Tally* t)
{
    std::string text_digits = std::to_string(digits);
    std::string word = "SX=" + text_digits + "e" + std::to_string(e10);
    Extended v;
    bool in_range = extended_from_decimal(digits, e10, &v);
    t->check(verify_decimal(digits, e10, in_range, v), word + " to 64 bits: " + (in_range ? text(v) : "out of range"));
    if (in_range) {
        bool overflow;
        std::uint32_t bits = extended_to_single(v, &overflow);
        t->check(verify_single_nearest(v, bits, overflow), word + ": the store of " + text(v) + ", " + hex32(bits));
    }
    Reading expected;
    std::string wrong = expected_reading(digits, e10, e10, false, &expected);
    if (wrong.empty())
        wrong = compare_readings("the verified steps", expected, word, read_word(word), false);
    t->check(wrong, word);
    long n = static_cast<long>(text_digits.size());
    long moved = e10 + n - 1;
    if (moved >= -4932 && moved <= 4932) {
        std::string other = "SX=" + scientific(text_digits, e10);
        t->check(compare_readings("the verified steps", expected, other, read_word(other), false), other);
    }
    if (e10 < -n && e10 >= -60) {
        std::string other = "SX=0." + std::string(static_cast<std::size_t>(-e10 - n), '0') + text_digits;
        t->check(compare_readings("the verified steps", expected, other, read_word(other), false), other);
    }
}

// The halfway point (2s + 1) × 2^(k − 1) as a word: exactly, when 18
// digits can write it, and otherwise its first 18 digits, which lie just
// below it; then one unit in the 18th digit below and above. The whole
// expansion must read as its first 18 digits: later ones are dropped.
void check_midpoint(std::uint64_t s, long k, Tally* t)
{
    Written w = midpoint(s, k);
    std::size_t n = w.digits.size();
    std::string kept = n <= 18 ? w.digits + std::string(18 - n, '0') : w.digits.substr(0, 18);
    long e10 = w.e10 + static_cast<long>(n) - 18;
    std::uint64_t d = integer_of(kept);
    check_decimal(d, e10, t);
    check_decimal(d - 1, e10, t);
    if (d + 1 < ten_to_18)
        check_decimal(d + 1, e10, t);
    long moved = w.e10 + static_cast<long>(n) - 1;
    if (n > 18 && w.e10 >= -4932 && w.e10 <= 4932 && moved <= 4932) {
        // the dropped digits before the full stop, and after it
        std::string cut = "SX=" + kept + "e" + std::to_string(e10);
        Reading r = read_word(cut);
        for (const std::string& whole : {"SX=" + w.digits + "e" + std::to_string(w.e10), "SX=" + scientific(w.digits, w.e10)})
            t->check(compare_readings(cut, r, whole, read_word(whole), false), "dropped digits");
    }
}

// The 128-bit product of two 64-bit numbers, from 32-bit halves.
void product(std::uint64_t a, std::uint64_t b, std::uint64_t* hi, std::uint64_t* lo)
{
    std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    *lo = (middle << 32) | (p00 & 0xffffffffu);
    *hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// An exact 64-bit tie written in 18 digits: an odd d with d × 5^j of 65
// bits makes d × 10^j = (d × 5^j) × 2^j, halfway between two neighbours.
bool exact_tie(Random& r, std::uint64_t* s, long* k)
{
    long j = r.range(3, 27);
    std::uint64_t p = 1;
    for (long i = 0; i < j; ++i)
        p *= 5;
    std::uint64_t lo = ~std::uint64_t{0} / p + 1;   // the least d with d × 5^j >= 2^64
    std::uint64_t d = (lo + r.below(lo)) | 1u;
    std::uint64_t hi, low;
    product(d, p, &hi, &low);
    if (hi != 1 || d >= ten_to_18)
        return false;
    *s = std::uint64_t{1} << 63 | low >> 1;   // d × 5^j = 2s + 1
    *k = j + 1;
    return true;
}

// One halfway point or a plain word a round. Every draw is a statement of
// its own: the order of a call's arguments is the compiler's, and the
// sweep must be the same wherever it runs.
void sweep_decimals(Random& r, Tally* t)
{
    std::uint64_t s = 0;
    long k = 0;
    switch (r.below(8)) {
    case 0:   // a normal single halfway point
        s = (1u << 23) + r.below(1u << 23);
        k = r.range(-126, 127) - 23;
        break;
    case 1:   // a denormal one, 2^-150 included
        s = r.below(1u << 23);
        k = -149;
        break;
    case 2:
    case 3:   // a 64-bit halfway point in and around the single range
        s = top_bit | r.next();
        k = r.range(-160, 140) - 63;
        break;
    case 4:
        if (!exact_tie(r, &s, &k))
            return;
        break;
    case 5: {   // the edges
        const struct {
            std::uint64_t s;
            long k;
        } edges[] = {
            {(1u << 24) - 1, 104},           // 2^128 - 2^103
            {(1u << 24) - 1, 103},           // 2^127 - 2^102
            {(1u << 24) - 1, 105},           // beyond 2^128
            {0, -149},                       // 2^-150
            {(1u << 23) - 1, -149},          // the largest denormal's upper halfway point
            {1u << 23, -149},
            {~std::uint64_t{0}, 16320},      // (2^65 - 1) × 2^16319, the end of the extended range
            {top_bit, -213},                 // near 10^-64, the least power of ten taken
        };
        // and the written limit: 1e4932 is inside the extended range,
        // 11e4932 beyond it, 1e-4932 a zero; one more is a written
        // exponent past the limit
        std::uint64_t d = 1 + r.below(2) * 10;
        long e10 = 4932 + static_cast<long>(r.below(2));
        check_decimal(d, e10, t);
        d = 1 + r.below(ten_to_18 - 1);
        e10 = -4932 - static_cast<long>(r.below(2));
        check_decimal(d, e10, t);
        const auto& e = edges[r.below(sizeof edges / sizeof edges[0])];
        s = e.s;
        k = e.k;
        break;
    }
    case 6: {   // 64-bit halfway points up to the end of the extended range, now and then
        bool far = r.below(16) == 0;
        s = top_bit | r.next();
        k = (far ? r.range(16200, 16383) : r.range(-230, 200)) - 63;
        break;
    }
    default: {   // a plain random word
        std::uint64_t d = r.below(ten_to_18);
        long e10 = r.range(-90, 60);
        check_decimal(d, e10, t);
        return;
    }
    }
    check_midpoint(s, k, t);
}

Extended random_single(Random& r)
{
    static const std::uint32_t specials[] = {0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u,
                                             0x00000001u, 0x807fffffu, 0x00800000u, 0x7f7fffffu};
    std::uint32_t bits;
    if (r.below(4) == 0) {
        bits = specials[r.below(8)];
    } else {
        do
            bits = static_cast<std::uint32_t>(r.next());
        while ((bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu) != 0);   // no NaN
    }
    return extended_from_bits(bits);
}

// A single whose biased exponent is `biased` (1 to 254) or a denormal.
std::uint32_t single_near(Random& r, long biased)
{
    std::uint32_t sign = r.coin() ? 0x80000000u : 0u;
    std::uint32_t fraction = static_cast<std::uint32_t>(r.next()) & 0x007fffffu;
    if (biased < 1)
        return sign | (fraction != 0 ? fraction : 1u);
    return sign | static_cast<std::uint32_t>(biased > 254 ? 254 : biased) << 23 | fraction;
}

// An extent hi − lo of two bounds, verified, and then a width over it, as a
// bound argument forms them: a lo far below hi makes the extent need more
// than 64 bits.
void sweep_bounds(Random& r, Tally* t)
{
    std::uint32_t hi_bits, lo_bits;
    if (r.below(4) == 0) {
        hi_bits = static_cast<std::uint32_t>(r.next());
        lo_bits = static_cast<std::uint32_t>(r.next());
    } else {
        long biased = r.range(1, 254);
        hi_bits = single_near(r, biased);
        lo_bits = single_near(r, biased - r.range(0, 90));
    }
    Extended bits[2];
    std::uint32_t raw[2] = {hi_bits, lo_bits};
    for (int i = 0; i < 2; ++i) {
        bits[i] = extended_from_bits(raw[i]);
        t->check(verify_from_bits(raw[i], bits[i]), "from bits " + hex32(raw[i]));
    }
    Extended hi = bits[0], lo = bits[1];
    if (hi.kind == Extended::nan || lo.kind == Extended::nan || r.below(4) == 0) {
        hi = random_single(r);
        lo = random_single(r);
    }
    Extended extent = extended_difference(hi, lo);
    t->check(verify_difference(hi, lo, extent), text(hi) + " - " + text(lo) + " gave " + text(extent));
    Extended width = random_single(r);
    if (extent.kind != Extended::finite || width.kind != Extended::finite)
        return;
    Extended q = extended_quotient(width, extent);
    t->check(verify_quotient(width, extent, q), text(width) + " / " + text(extent) + " gave " + text(q));
    bool overflow;
    std::uint32_t f = extended_to_single(q, &overflow);
    t->check(verify_single_nearest(q, f, overflow), "the store of " + text(q) + ", " + hex32(f));
}

// n / d a hair from a 64-bit halfway point: n is the top 64 bits of
// (s + 1/2) × d, then a unit either side.
void sweep_quotients(Random& r, Tally* t)
{
    std::uint64_t s = top_bit | r.next(), d = top_bit | r.next();
    std::uint64_t hi, lo;
    product(s, d, &hi, &lo);
    std::uint64_t half = d >> 1;
    lo += half;
    hi += lo < half ? 1u : 0u;
    std::uint64_t n = (hi & top_bit) != 0 ? hi : hi << 1 | lo >> 63;
    int ne = static_cast<int>(r.range(-300, 300)), de = static_cast<int>(r.range(-300, 300));
    for (int delta = -1; delta <= 1; ++delta) {
        std::uint64_t m = n + static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
        if ((m & top_bit) == 0)
            continue;
        Extended a = finite(m, ne, r.coin()), b = finite(d, de, r.coin());
        Extended q = extended_quotient(a, b);
        t->check(verify_quotient(a, b, q), text(a) + " / " + text(b) + " gave " + text(q));
    }
}

// Values at the rounding edges of both conversions to single: for a
// result with `kept` significant bits, the halfway point below the last
// one, and a unit either side.
void sweep_to_single(Random& r, Tally* t)
{
    int top = static_cast<int>(r.range(-153, 129));
    int kept = top >= -126 ? 24 : top + 150;
    std::uint64_t s = top_bit | r.next();
    if (kept >= 1 && kept <= 24 && r.below(4) != 0) {
        int drop = 64 - kept;
        s = (s >> drop << drop) | std::uint64_t{1} << (drop - 1);
        s += static_cast<std::uint64_t>(r.range(-1, 1));
        s |= top_bit;
    }
    Extended v = finite(s, top, r.coin());
    bool overflow;
    std::uint32_t nearest = extended_to_single(v, &overflow);
    t->check(verify_single_nearest(v, nearest, overflow), "the store of " + text(v) + ", " + hex32(nearest));
    std::uint32_t truncated = extended_to_single_truncating(v);
    t->check(verify_single_truncating(v, truncated), "the reader's rounding of " + text(v) + ", " + hex32(truncated));
}

TEST(Verifier, SweepOfTheExactSteps)
{
    std::uint64_t seed = env_number("KALDOFEN_VERIFIER_SEED", 20261222);
    std::uint64_t rounds = env_number("KALDOFEN_VERIFIER_ROUNDS", 20000);
    Random r{seed};
    Tally t;
    auto start = std::chrono::steady_clock::now();
    // The faults of words beyond the extended range print their message.
    ::testing::internal::CaptureStderr();
    for (std::uint64_t i = 0; i < rounds; ++i) {
        sweep_decimals(r, &t);
        sweep_bounds(r, &t);
        sweep_quotients(r, &t);
        sweep_to_single(r, &t);
    }
    ::testing::internal::GetCapturedStderr();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("verifier sweep: seed %" PRIu64 ", %" PRIu64 " rounds, %" PRIu64 " checks, %.1f s\n", seed, rounds,
                t.cases, seconds);
    EXPECT_EQ(t.failures, 0u) << "seed " << seed;
}

} // namespace
