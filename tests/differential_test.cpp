// SPDX-License-Identifier: MIT
// The exact extended-precision steps against the x87 hardware, where long
// double is the x87 format: strtold for the decimal value, long double
// subtraction and division for the extent and the quotient, and the
// hardware's store to float. Over a million generated cases a run, most of
// them from the classes where a rounding routine goes wrong: decimals a
// hair from float and 64-bit halfway points, exact 64-bit ties, values
// near 2^127, 2^128, 2^-149, 2^-150 and the extended limits, and extents
// between bounds of very different magnitudes. Zero differences allowed.
//
// KALDOFEN_DIFFERENTIAL_CASES sets the number of cases (default 1000000),
// KALDOFEN_DIFFERENTIAL_SEED the seed: a number repeats a run, `random`
// takes a new seed from the clock, and without it every run (CI's too)
// uses the same fixed seed, so that a failure is never a matter of luck.
// Each run prints its seed.

#include <cfloat>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "extended.h"
#include "fixture.h"
#include "harness.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384

namespace {

struct Random {
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    long range(long lo, long hi) { return lo + static_cast<long>(below(static_cast<std::uint64_t>(hi - lo + 1))); }
};

long double to_long_double(const Extended& v)
{
    switch (v.kind) {
    case Extended::zero:
        return v.negative ? -0.0L : 0.0L;
    case Extended::infinite:
        return v.negative ? -HUGE_VALL : HUGE_VALL;
    case Extended::nan:
        return NAN;
    default:
        break;
    }
    long double m = std::ldexp(static_cast<long double>(v.significand), v.exponent - 63);
    return v.negative ? -m : m;
}

// The old reader's rounding from long double to float: 2^128 and more
// infinite, [2^127, 2^128) truncated, below 2^-149 zero, else the store.
std::uint32_t reader_single(long double m)
{
    if (m >= 0x1p128L)
        return 0x7f800000u;
    if (m >= 0x1p127L)
        return bits_of(static_cast<float>(std::truncl(m / 0x1p104L) * 0x1p104L));
    if (m < 0x1p-149L)
        return 0;
    return bits_of(static_cast<float>(m));
}

struct Tally {
    std::uint64_t cases = 0, differences = 0;
    void differ(const std::string& what)
    {
        if (++differences <= 20)
            ADD_FAILURE() << what;
    }
};

std::string hex(std::uint64_t v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%" PRIx64, v);
    return b;
}

void check_decimal(std::uint64_t digits, long e10, Tally* t)
{
    ++t->cases;
    char word[64];
    std::snprintf(word, sizeof word, "%" PRIu64 "e%ld", digits, e10);
    long double v = std::strtold(word, nullptr);
    Extended x;
    bool ok = extended_from_decimal(digits, e10, &x);
    if (ok != !std::isinf(v)) {
        t->differ(std::string(word) + ": overflow differs");
        return;
    }
    if (!ok)
        return;
    // Below 2^-150 the value may come back as zero (both roundings to
    // float make it one); everything else is compared bit for bit.
    bool may_be_zero = x.kind == Extended::zero && v < 0x1p-150L;
    if (!may_be_zero && (x.kind != Extended::finite || to_long_double(x) != v))
        t->differ(std::string(word) + ": 64-bit value differs, got " + hex(x.significand) + " e" +
                  std::to_string(x.exponent));
    if (extended_to_single_truncating(x) != reader_single(v))
        t->differ(std::string(word) + ": reader's float differs");
    bool overflow;
    std::uint32_t nearest = extended_to_single(x, &overflow);
    float stored = static_cast<float>(v);
    if (nearest != bits_of(stored) || overflow != std::isinf(stored))
        t->differ(std::string(word) + ": stored float differs");
}

// The 18 significant digits of a long double as printed by glibc (exact),
// moved by delta in the last place.
void check_near(long double v, long delta, Tally* t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", v);
    std::uint64_t digits = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    long e10 = std::strtol(p + 1, nullptr, 10) - 17;
    long long d = static_cast<long long>(digits) + delta;
    if (d <= 0 || d >= 1000000000000000000LL)
        return;
    check_decimal(static_cast<std::uint64_t>(d), e10, t);
}

void decimals(Random& r, std::uint64_t n, Tally* t)
{
    const long double edges[] = {0x1p127L, 0x1p128L, 0x1p-149L, 0x1p-150L, 0x1.fffffep127L,
                                 0x1.fffffe8p127L, 0x1p-126L, 0x1.000001p0L};
    for (std::uint64_t i = 0; i < n; ++i) {
        switch (i % 8) {
        case 0: {   // any digits, everyday exponents
            std::uint64_t digits = r.below(1000000000000000000ull >> r.below(50));
            check_decimal(digits, r.range(-90, 45), t);
            break;
        }
        case 1:
        case 2: {   // a hair from a float halfway point
            std::uint64_t m = (1u << 23) + r.below(1u << 23);
            long double h = std::ldexp(static_cast<long double>(2 * m + 1), static_cast<int>(r.range(-175, 104)));
            check_near(h, r.range(-3, 3), t);
            break;
        }
        case 3:
        case 4: {   // digits × 5^e of 65 bits: an exact 64-bit tie, or a hair from one
            long e = r.range(3, 27);
            std::uint64_t five = 1;
            for (long k = 0; k < e; ++k)
                five *= 5;
            std::uint64_t lo = UINT64_MAX / five + 1;
            std::uint64_t hi = UINT64_MAX / five * 2;
            if (hi > 1000000000000000000ull)
                hi = 1000000000000000000ull;
            if (lo >= hi)
                break;
            std::uint64_t d = (lo + r.below(hi - lo)) | 1u;
            check_decimal(d + static_cast<std::uint64_t>(i % 8 == 4 ? r.range(0, 4) : 0), e, t);
            break;
        }
        case 5: {   // near the ends of the float range
            long double b = edges[r.below(sizeof edges / sizeof edges[0])];
            long double v = b * (1.0L + std::ldexp(static_cast<long double>(r.range(-1000, 1000)), -static_cast<int>(r.range(20, 70))));
            check_near(v, r.range(-5, 5), t);
            break;
        }
        case 6: {   // a 64-bit value with random low bits, a hair from its halfway point
            long double v = std::ldexp(static_cast<long double>(r.next() | (1ull << 63)), static_cast<int>(r.range(-220, 150)));
            check_near(v, r.range(-2, 2), t);
            break;
        }
        default: {   // the ends of the extended range, sparingly: each costs a 16,000-bit product
            if (i % 64 == 7)
                check_near(LDBL_MAX * (1.0L - std::ldexp(static_cast<long double>(r.below(4)), -64)),
                           r.range(-3, 3), t);
            else if (i % 64 == 15)
                check_decimal(r.below(1000000000000000000ull), r.range(4900, 4933), t);
            else
                check_decimal(r.below(1000000000000000000ull), r.range(-64, -40), t);
            break;
        }
        }
    }
}

bool same(const Extended& x, long double v)
{
    if (std::isnan(v))
        return x.kind == Extended::nan;
    return x.kind != Extended::nan && to_long_double(x) == v && (std::signbit(v) != 0) == x.negative;
}

std::uint32_t random_float(Random& r, long lo_exp, long hi_exp)
{
    std::uint32_t e = static_cast<std::uint32_t>(r.range(lo_exp, hi_exp));
    return static_cast<std::uint32_t>(r.below(2)) << 31 | e << 23 | static_cast<std::uint32_t>(r.below(1u << 23));
}

void check_bound(std::uint32_t hi, std::uint32_t lo, std::uint32_t f, Tally* t)
{
    ++t->cases;
    long double e = static_cast<long double>(float_of(hi)) - static_cast<long double>(float_of(lo));
    Extended x = extended_difference(extended_from_bits(hi), extended_from_bits(lo));
    std::string what = "hi " + hex(hi) + " lo " + hex(lo) + " width " + hex(f);
    if (!same(x, e)) {
        t->differ(what + ": extent differs");
        return;
    }
    if (x.kind != Extended::finite || (f & 0x7fffffffu) == 0 || (f & 0x7f800000u) == 0x7f800000u)
        return;
    long double q = static_cast<long double>(float_of(f)) / e;
    Extended y = extended_quotient(extended_from_bits(f), x);
    if (!same(y, q)) {
        t->differ(what + ": quotient differs");
        return;
    }
    bool overflow;
    std::uint32_t nearest = extended_to_single(y, &overflow);
    float stored = static_cast<float>(q);
    if (nearest != bits_of(stored) || overflow != std::isinf(stored))
        t->differ(what + ": factor differs");
}

void bounds(Random& r, std::uint64_t n, Tally* t)
{
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint32_t hi, lo, f;
        switch (i % 6) {
        case 0:   // anything finite, denormals and zeros included
            hi = random_float(r, 0, 254);
            lo = random_float(r, 0, 254);
            f = random_float(r, 0, 254);
            break;
        case 1:
        case 2: {   // very different magnitudes: extents of more than 64 bits
            long e = r.range(30, 250);
            hi = random_float(r, e, 254);
            long below = e - r.range(25, 140);
            lo = random_float(r, below < 1 ? 1 : below, below < 1 ? 1 : below);
            f = random_float(r, 100, 160);
            break;
        }
        case 3: {   // nearly equal bounds
            hi = random_float(r, 1, 253);
            lo = (hi & 0x80000000u) | ((hi & 0x7fffffffu) + static_cast<std::uint32_t>(r.range(-3, 3)));
            f = random_float(r, 0, 254);
            break;
        }
        case 4: {   // factors near 2^128 and 2^-149
            hi = random_float(r, 1, 254);
            lo = random_float(r, 1, 254);
            f = random_float(r, 0, 254);
            break;
        }
        default: {   // zeros, infinities, denormals
            const std::uint32_t specials[] = {0u, 0x80000000u, 0x7f800000u, 0xff800000u, 1u, 0x80000001u, 0x007fffffu};
            hi = r.below(2) ? specials[r.below(7)] : random_float(r, 0, 254);
            lo = r.below(2) ? specials[r.below(7)] : random_float(r, 0, 254);
            f = random_float(r, 0, 254);
            if ((hi & 0x7fffffffu) == 0x7f800000u && hi == lo)
                lo = 0;
            break;
        }
        }
        check_bound(hi, lo, f, t);
    }
}

// Quotients of two 64-bit significands: by a power of two (an exact
// quotient of exactly 64 bits), a hair from one, and anything.
void quotients(Random& r, std::uint64_t n, Tally* t)
{
    for (std::uint64_t i = 0; i < n; ++i) {
        ++t->cases;
        Extended a{Extended::finite, r.below(2) != 0, r.next() | (1ull << 63), static_cast<int>(r.range(-300, 300))};
        std::uint64_t ds = r.next() | (1ull << 63);
        if (i % 3 == 0)
            ds = 1ull << 63;
        else if (i % 3 == 1)
            ds = (1ull << 63) + static_cast<std::uint64_t>(r.range(1, 3));
        Extended b{Extended::finite, false, ds, static_cast<int>(r.range(-300, 300))};
        long double q = to_long_double(a) / to_long_double(b);
        Extended y = extended_quotient(a, b);
        if (!same(y, q))
            t->differ(hex(a.significand) + " / " + hex(b.significand) + ": quotient differs");
    }
}

TEST(Differential, SoftwareStepsAgreeWithX87)
{
    std::uint64_t n = env_number("KALDOFEN_DIFFERENTIAL_CASES", 1000000);
    // xorshift needs a seed that is not 0; the fixed one is "kaldofen".
    const char* asked = std::getenv("KALDOFEN_DIFFERENTIAL_SEED");
    std::uint64_t seed = 0x6b616c646f66656eu;
    if (asked != nullptr && std::strcmp(asked, "random") == 0)
        seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
    else if (asked != nullptr && *asked != '\0')
        seed = std::strtoull(asked, nullptr, 10);
    ASSERT_NE(seed, 0u) << "KALDOFEN_DIFFERENTIAL_SEED is a number other than 0, or random";
    std::printf("seed %" PRIu64 " (KALDOFEN_DIFFERENTIAL_SEED repeats it)\n", seed);
    Random r{seed};
    Tally t;
    decimals(r, n / 2, &t);
    bounds(r, n * 2 / 5, &t);
    quotients(r, n / 10, &t);
    std::printf("%" PRIu64 " cases, %" PRIu64 " differences\n", t.cases, t.differences);
    EXPECT_EQ(t.differences, 0u);
}

} // namespace

#else

TEST(Differential, SoftwareStepsAgreeWithX87)
{
    GTEST_SKIP() << "long double is not the x87 format here: no hardware to compare with";
}

#endif
