// SPDX-License-Identifier: MIT
// The exact extended-precision steps, as tables of constructed cases whose
// results were worked out with exact rationals (Python fractions): exact
// 64-bit ties of the decimal value, quotients of exactly 64 bits, and the
// edges of the two roundings to single precision.

#include <cstdint>

#include <gtest/gtest.h>

#include "extended.h"

namespace {

struct DecimalCase {
    std::uint64_t digits;
    long e10;
    std::uint64_t significand;
    int exponent;
};

TEST(Extended, DecimalValue)
{
    const DecimalCase cases[] = {
        {1, 0, 0x8000000000000000u, 0},
        {5, -1, 0x8000000000000000u, -1},
        {999999999999999999u, 0, 0xde0b6b3a763ffff0u, 59},   // 60 bits, exact
        {1, -64, 0xa87fea27a539e9a5u, -213},                 // the smallest power taken
        // digits × 5^e with 65 bits, odd: an exact tie at 64 bits, to even
        {261374076727282869u, 3, 0xe2b4b41f6d963a30u, 67},    // down
        {201226581567115559u, 3, 0xae8946dca8a17006u, 67},    // up
        {1994821550541u, 10, 0x872ca342ffd6cd32u, 74},
        {3, 27, 0x9b18ab5df7180b6cu, 91},                    // up
    };
    for (const DecimalCase& c : cases) {
        Extended v;
        ASSERT_TRUE(extended_from_decimal(c.digits, c.e10, &v)) << c.digits << "e" << c.e10;
        EXPECT_EQ(v.kind, Extended::finite);
        EXPECT_EQ(v.significand, c.significand) << c.digits << "e" << c.e10 << std::hex << " " << v.significand;
        EXPECT_EQ(v.exponent, c.exponent) << c.digits << "e" << c.e10;
    }
    Extended v;
    EXPECT_TRUE(extended_from_decimal(9, -65, &v));   // below 2^-150: a zero
    EXPECT_EQ(v.kind, Extended::zero);
    EXPECT_FALSE(extended_from_decimal(1, 4933, &v));
}

Extended finite(std::uint64_t significand, int exponent, bool negative = false)
{
    return {Extended::finite, negative, significand, exponent};
}

TEST(Extended, Quotient)
{
    struct Case {
        Extended n, d;
        std::uint64_t significand;
        int exponent;
    };
    const Case cases[] = {
        // (2^64 - 1) / 1.5 = 0xaaaaaaaaaaaaaaaa exactly: all 64 bits, no rounding
        {finite(0xffffffffffffffffu, 0), finite(0xc000000000000000u, 0), 0xaaaaaaaaaaaaaaaau, 0},
        // a power of two leaves the significand as it is
        {finite(0xfedcba9876543211u, 5), finite(0x8000000000000000u, -7), 0xfedcba9876543211u, 12},
        // 1/3 = 0.0101...: 0xaaaaaaaaaaaaaaaa|aaa... rounds up
        {finite(0x8000000000000000u, 0), finite(0xc000000000000000u, 1), 0xaaaaaaaaaaaaaaabu, -2},
        // 1/7 = 0x9249249249249249|249...: rounds down
        {finite(0x8000000000000000u, 0), finite(0xe000000000000000u, 2), 0x9249249249249249u, -3},
    };
    for (const Case& c : cases) {
        Extended q = extended_quotient(c.n, c.d);
        EXPECT_EQ(q.significand, c.significand) << std::hex << q.significand;
        EXPECT_EQ(q.exponent, c.exponent);
    }
}

TEST(Extended, ToSingle)
{
    struct Case {
        Extended v;
        std::uint32_t nearest;   // as a store rounds it
        bool overflow;
        std::uint32_t truncating;   // by the reader's rule
    };
    const Case cases[] = {
        // 2^128 - 2^103 is halfway to 2^128: a store overflows, the reader truncates
        {finite(0xffffff8000000000u, 127), 0x7f800000u, true, 0x7f7fffffu},
        {finite(0xffffff7fffffffffu, 127), 0x7f7fffffu, false, 0x7f7fffffu},
        {finite(0x8000000000000000u, 128), 0x7f800000u, true, 0x7f800000u},
        // just below 2^127: both round up to it
        {finite(0xffffffc000000000u, 126), 0x7f000000u, false, 0x7f000000u},
        // 2^-150 exactly is half the smallest denormal: to even, zero
        {finite(0x8000000000000000u, -150), 0x00000000u, false, 0x00000000u},
        // a hair above it: the smallest denormal for a store, zero for the reader
        {finite(0x8000000000000001u, -150), 0x00000001u, false, 0x00000000u},
        {finite(0xc000000000000000u, -149), 0x00000002u, false, 0x00000002u},   // 1.5 × 2^-149, to even
        {finite(0xa000000000000000u, -148), 0x00000002u, false, 0x00000002u},   // 2.5 × 2^-149, to even
        // the largest denormal rounding up into the smallest normal
        {finite(0xfffffff000000000u, -127), 0x00800000u, false, 0x00800000u},
        {finite(0xaaaaaaaaaaaaaaabu, -2, true), 0xbeaaaaabu, false, 0xbeaaaaabu},
        // ties at 24 bits: to even, down and up
        {finite(0x8000008000000000u, 0), 0x3f800000u, false, 0x3f800000u},
        {finite(0x8000018000000000u, 0), 0x3f800002u, false, 0x3f800002u},
    };
    for (const Case& c : cases) {
        bool overflow;
        EXPECT_EQ(extended_to_single(c.v, &overflow), c.nearest) << std::hex << c.v.significand;
        EXPECT_EQ(overflow, c.overflow) << std::hex << c.v.significand;
        EXPECT_EQ(extended_to_single_truncating(c.v), c.truncating) << std::hex << c.v.significand;
    }
}

TEST(Extended, Difference)
{
    // 2^100 - 2^-100: 201 bits, rounded to 64: 2^100 (the rest is far below half)
    Extended d = extended_difference(finite(0x8000000000000000u, 100), finite(0x8000000000000000u, -100));
    EXPECT_EQ(d.significand, 0x8000000000000000u);
    EXPECT_EQ(d.exponent, 100);
    // 1 - 2^-64: exactly 64 ones below 2^0
    d = extended_difference(finite(0x8000000000000000u, 0), finite(0x8000000000000000u, -64));
    EXPECT_EQ(d.significand, 0xffffffffffffffffu);
    EXPECT_EQ(d.exponent, -1);
    // 1 - 2^-65: 65 ones, an exact tie between 1 - 2^-64 (odd) and 1: to even, 1
    d = extended_difference(finite(0x8000000000000000u, 0), finite(0x8000000000000000u, -65));
    EXPECT_EQ(d.significand, 0x8000000000000000u);
    EXPECT_EQ(d.exponent, 0);
    // signs of exact zeros: x - x is +0, (-0) - (+0) is -0
    Extended zero{Extended::zero, false, 0, 0}, minus_zero{Extended::zero, true, 0, 0};
    EXPECT_FALSE(extended_difference(finite(0x8000000000000000u, 3, true), finite(0x8000000000000000u, 3, true)).negative);
    EXPECT_TRUE(extended_difference(minus_zero, zero).negative);
    EXPECT_FALSE(extended_difference(minus_zero, minus_zero).negative);
    EXPECT_FALSE(extended_difference(zero, minus_zero).negative);
    // a negative minus a larger positive
    d = extended_difference(finite(0x8000000000000000u, 0, true), finite(0xc000000000000000u, 0));
    EXPECT_TRUE(d.negative);
    EXPECT_EQ(d.significand, 0xa000000000000000u);   // -2.5
    EXPECT_EQ(d.exponent, 1);
}

} // namespace
