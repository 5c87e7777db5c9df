// SPDX-License-Identifier: MIT
// The argument reader, "%c%c=%f" with kaldofen's number rules, as one table
// of words and the bits they must give. The expected bits were worked out
// outside this code: by hand for the plain cases, and with exact rational
// arithmetic (decimal value, rounded to 64 bits, then to 24) for the
// rounding cases.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "in_process.h"
#include "number_scan.h"

namespace {

constexpr std::int64_t no_number = -1;

struct ReaderCase {
    const char* word;
    std::int64_t bits;   // the value's bits, or no_number for a rejected word
};

void check(const ReaderCase& c)
{
    ArgWord w{};
    int items = scan_argument(c.word, &w);
    if (c.bits == no_number) {
        EXPECT_LT(items, 3) << c.word;
        return;
    }
    ASSERT_EQ(items, 3) << c.word;
    EXPECT_EQ(bits_of(w.value), static_cast<std::uint32_t>(c.bits))
        << c.word << " gave " << std::hex << bits_of(w.value);
}

TEST(Reader, Forms)
{
    const ReaderCase cases[] = {
        {"SX=1", 0x3f800000},
        {"SX=1e", 0x3f800000},        // an e that no digit follows is exponent 0
        {"SX=1e+", 0x3f800000},
        {"SX=1E2", 0x42c80000},
        {"SX=1e+2", 0x42c80000},
        {"SX=1.5e-3", 0x3ac49ba6},
        {"SX=.5", 0x3f000000},
        {"SX=5.", 0x40a00000},
        {"SX=2,5", 0x40000000},       // no decimal comma: the rest is ignored
        {"SX=2abc", 0x40000000},
        {"SX=0x1p3", 0x00000000},     // no hexadecimal: 0, then ignored
        {"SX=-0", 0x80000000},
        {"SX=-0.0", 0x80000000},
        {"SX=+7", 0x40e00000},
        {"SX= \t\n\v\f\r5", 0x40a00000},
        {"SX=0.1", 0x3dcccccd},
        {"SX=3.14159265358979323846", 0x40490fdb},
        {"SX=+INF", 0x7f800000},
        {"SX=-INF", 0xff800000},
        {"SX=+INFINITY", 0x7f800000},
        {"SX=+NAN", 0x7fc00000},
        {"SX=-NAN", 0xffc00000},
        {"  =1", 0x3f800000},         // the two letters are any bytes
    };
    for (const ReaderCase& c : cases)
        check(c);
}

TEST(Reader, Rejects)
{
    const ReaderCase cases[] = {
        {"", no_number},      {"S", no_number},       {"SX", no_number},
        {"SX2", no_number},   {"SX=", no_number},     {"SX=abc", no_number},
        {"SX==1", no_number}, {"SX =1", no_number},   {"SX=.", no_number},
        {"SX=+.", no_number}, {"SX=e5", no_number},   {"SX=- 5", no_number},
        {"SX=++5", no_number}, {"SX=INF", no_number}, {"SX=inf", no_number},
        {"SX=+inf", no_number}, {"SX=NAN", no_number}, {"SX=+nan", no_number},
        {"SX=+IN", no_number},
    };
    for (const ReaderCase& c : cases)
        check(c);
}

// Where the number ends: the bytes of the word that the pattern reads,
// counted by hand; whatever follows is ignored by the run.
TEST(Reader, NumberEnds)
{
    struct End {
        const char* word;
        int length;
    };
    const End cases[] = {
        {"SX=2.5", 6},       {"SX=2,5", 4},        {"SX=2 5", 4},      {"SX=2x", 4},
        {"SX=0x10", 4},      {"SX=1e", 5},         {"SX=1E+", 6},      {"SX=1e5x", 6},
        {"SX=1.5e-3", 9},    {"SX=5.", 5},         {"SX=.5.5", 5},     {"SX= \t5", 6},
        {"SX=+INF", 7},      {"SX=+INFINITY", 7},  {"SX=-NAN(1)", 7},  {"SX=1e-99999999999999999999z", 26},
    };
    for (const End& c : cases) {
        ArgWord w{};
        ASSERT_EQ(scan_argument(c.word, &w), 3) << c.word;
        EXPECT_EQ(w.length, c.length) << c.word;
    }
}

TEST(Reader, Limits)
{
    const ReaderCase cases[] = {
        {"SX=1e40", 0x7f800000},       // beyond single: an infinity, no fault
        {"SX=-1e40", 0xff800000},
        {"SX=1e-50", 0x00000000},
        {"SX=-1e-50", 0x80000000},
        {"SX=1.1e4932", 0x7f800000},   // inside the extended range
        {"SX=1e4933", 0x7f800000},     // written exponent above 4932
        {"SX=-1e4933", 0xff800000},
        {"SX=1e-4933", 0x00000000},
        {"SX=-1e-4933", 0x80000000},
        {"SX=0e5000", 0x7f800000},     // the written exponent decides, not the digits
        {"SX=1e99999999999999999999", 0x7f800000},
        {"SX=1e-99999999999999999999", 0x00000000},
        // 2^128 and more: an infinity; written in full, 2^128 loses its
        // digits past the eighteenth and falls just below
        {"SX=340282366920938464e21", 0x7f800000},
        {"SX=340282366920938463463374607431768211456", 0x7f7fffff},
        // [2^127, 2^128) is truncated: these would round up to an infinity
        // or to the next float
        {"SX=3.4028236e38", 0x7f7fffff},
        {"SX=340282366920938463463374607431768211455", 0x7f7fffff},
        {"SX=1.70141198672276434e38", 0x7f000000},
        {"SX=1.70141183460469231e38", 0x7f000000},   // just below 2^127: rounds up
        // below 2^-149 a zero, where rounding would give the smallest denormal
        {"SX=1.4e-45", 0x00000000},
        {"SX=-1.4e-45", 0x80000000},
        {"SX=7.1e-46", 0x00000000},
        {"SX=1.5e-45", 0x00000001},
        {"SX=2.1e-45", 0x00000001},
        {"SX=2.2e-45", 0x00000002},
        {"SX=1.1754942e-38", 0x007fffff},
        {"SX=1.17549435e-38", 0x00800000},
        // the end of the extended range, (2^65 - 1) x 2^16319 = 1.18973149535723176|5...e4932:
        // just below it the value rounds to the largest extended number,
        // which is no fault; a double-double step refuses the second
        {"SX=118973149535723176e4915", 0x7f800000},
        {"SX=1.18973149535723176502e4932", 0x7f800000},
    };
    for (const ReaderCase& c : cases)
        check(c);
}

TEST(Reader, Rounding)
{
    const ReaderCase cases[] = {
        // 16777217 lies halfway between 2^24 and 2^24 + 2. The digits past
        // the eighteenth are dropped, so the tie goes to even; the exact
        // value would round up to 0x4b800001.
        {"SX=16777217.00000000001", 0x4b800000},
        {"SX=1677721700000000000001e-14", 0x4b800000},   // dropped before the stop
        {"SX=000000000000000000016777217.00000000001", 0x4b800000},
        {"SX=0.000000000000000000000000000001", 0x0da24260},
        // Through the 64-bit step these land on a tie between two floats;
        // one rounding straight to single would give the other neighbour
        // (0x3c07cc05, 0x3eb86363).
        {"SX=828838767483830452e-20", 0x3c07cc04},
        {"SX=360133245587348938e-18", 0x3eb86362},
        // Through double these give the float below (0x441027c4,
        // 0x4b7311d8); the 64-bit step keeps them above the tie.
        {"SX=576621368408203126e-15", 0x441027c5},
        {"SX=159298165000000001e-10", 0x4b7311d9},
        // A hair from a float halfway point (within 2^-64): the 64-bit step
        // lands on the tie and goes to even; a 113-bit step (binary128)
        // stays on its side and gives the neighbour in the comment.
        // Found and checked with tools/double_rounding_cases.py.
        {"SX=518309860808585654e-24", 0x350b21fc},   // 0x350b21fb
        {"SX=349556093705988280e-29", 0x2c75fa6e},   // 0x2c75fa6d
        {"SX=548779272024901843e-27", 0x3016d8e8},   // 0x3016d8e9
        {"SX=492986669996753335e-21", 0x3a013bc6},   // 0x3a013bc7
    };
    for (const ReaderCase& c : cases)
        check(c);
}

// Pairs of words whose numbers differ only by what the rules ignore:
// leading zeros, white space, an explicit plus, a full stop moved against
// the exponent, a digit past the eighteenth, a byte after the number. Each
// pair must give the same bits, or, for a minus against a plus, bits that
// differ in the sign alone. The first words are rounding cases from the
// tables above, so that a pair cannot agree by landing on an easy value.
TEST(Reader, RelatedWordsReadAlike)
{
    struct Relation {
        const char* word;
        const char* related;
        bool negated;
    };
    const Relation rows[] = {
        {"SX=0.1", "SX=00.1", false},
        {"SX=0.1", "SX=+0.1", false},
        {"SX=0.1", "SX= \t0.1", false},
        {"SX=828838767483830452e-20", "SX=0000000000000000000000828838767483830452e-20", false},
        {"SX=828838767483830452e-20", "SX=8.28838767483830452e-3", false},
        {"SX=828838767483830452e-20", "SX=.828838767483830452e-2", false},
        {"SX=828838767483830452e-20", "SX=82883876748383.0452e-16", false},
        {"SX=518309860808585654e-24", "SX=5183098608.08585654e-16", false},
        {"SX=12.5e3", "SX=1.25e4", false},
        {"SX=12.5e3", "SX=125e2", false},
        {"SX=16777217.00000000001", "SX=16777217.00000000009", false},
        {"SX=1.70141183460469231e38", "SX=1.70141183460469231e38x", false},
        {"SX=1.5e-45", "SX=1.5e-45.", false},
        {"SX=+0.1", "SX=-0.1", true},
        {"SX=+828838767483830452e-20", "SX=-828838767483830452e-20", true},
        {"SX=+1.5e-45", "SX=-1.5e-45", true},
        {"SX=+1.4e-45", "SX=-1.4e-45", true},
        {"SX=+3.4028236e38", "SX=-3.4028236e38", true},
        {"SX=+1e40", "SX=-1e40", true},
    };
    for (const Relation& r : rows) {
        ArgWord a{}, b{};
        ASSERT_EQ(scan_argument(r.word, &a), 3) << r.word;
        ASSERT_EQ(scan_argument(r.related, &b), 3) << r.related;
        std::uint32_t expected = bits_of(a.value) ^ (r.negated ? 0x80000000u : 0u);
        EXPECT_EQ(bits_of(b.value), expected) << r.word << " against " << r.related << std::hex
                                              << ": " << bits_of(a.value) << ", " << bits_of(b.value);
    }
}

TEST(Reader, BeyondExtendedRangeIsOverflow)
{
    for (const char* word : {"SX=2e4932", "SX=-2e4932", "SX=99999999999999999999e4920",
                             "SX=118973149535723177e4915"}) {
        InProcess run;
        ArgWord w{};
        Captured c = capture_run([&] { scan_argument(word, &w); });
        EXPECT_EQ(c.status, 1) << word;
        EXPECT_EQ(c.err, "Floating point error: Overflow.\n");
        EXPECT_EQ(c.out, "");
    }
}

} // namespace
