// SPDX-License-Identifier: MIT
// The argument phase: words into factors, rejected words, and the faults
// that end a run at a word. Factor bits were worked out outside this code
// (exact rationals: width / extent rounded to 64 bits, then to 24).

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KALDOFEN.h"
#include "fixture.h"
#include "in_process.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Bounds {
    float Xmin, Xmax, Ymin, Ymax, Zmin, Zmax;
};

// The three-point example: x -3..4, y -1..5, z -2..7.
constexpr Bounds example{-3, 4, -1, 5, -2, 7};

// Runs the argument phase in-process over these words with these bounds.
Captured apply(const std::vector<std::string>& words, const Bounds& b = example)
{
    static Words run_words;   // RS.argv points into it until the next case
    std::vector<std::string> storage{"kaldofen", "model.bin"};
    storage.insert(storage.end(), words.begin(), words.end());
    run_words = Words(storage);
    RS.argc = run_words.argc();
    RS.argv = run_words.argv();
    RS.Xmin = b.Xmin, RS.Xmax = b.Xmax, RS.Ymin = b.Ymin;
    RS.Ymax = b.Ymax, RS.Zmin = b.Zmin, RS.Zmax = b.Zmax;
    RS.xScale = RS.yScale = RS.zScale = 1.0f;
    return capture_run([] { read_arguments(); });
}

struct FactorCase {
    std::vector<std::string> words;
    Bounds bounds;
    std::uint32_t x, y, z;   // expected factor bits
};

TEST(Factors, Accumulation)
{
    const std::uint32_t one = 0x3f800000;
    const FactorCase cases[] = {
        {{"SX=2", "SX=3"}, example, 0x40c00000, one, one},
        {{"BX=10"}, example, 0x3fb6db6e, one, one},              // 10/7
        {{"BX=10", "SX=2"}, example, 0x4036db6e, one, one},      // 10/7 × 2
        {{"SX=2", "BX=10"}, example, 0x3fb6db6e, one, one},      // the scale is gone
        {{"sa=-1"}, example, 0xbf800000, 0xbf800000, 0xbf800000},
        {{"bz=4"}, example, one, one, 0x3ee38e39},               // 4/9
        {{"BZ=4"}, example, one, one, 0x3ee38e39},
        {{"SA=0.5", "BZ=10"}, example, 0x3f000000, 0x3f000000, 0x3f8e38e4},   // 10/9
        {{"BA=2"}, example, 0x3e924925, 0x3eaaaaab, 0x3e638e39},   // 2/7, 2/6, 2/9
        {{"sy=-2", "Sy=1e-50"}, example, one, 0x80000000, one},
        {{"SX=+INF", "SX=2"}, example, 0x7f800000, one, one},     // infinity times finite
        {{"SX=+INF", "SX=-3"}, example, 0xff800000, one, one},
        {{"SX=1e40"}, example, 0x7f800000, one, one},
        // an extent between bounds of very different magnitudes: exact in
        // extended precision; a double or float extent gives 0x3d49c18a
        {{"BX=10"}, {-1.0308580300488757e-07f, 203.0175018310547f, 0, 1, 0, 1}, 0x3d49c189, one, one},
        {{"BX=+INF"}, {5, 5, 0, 1, 0, 1}, 0x7f800000, one, one},   // infinity / 0
        {{"BX=-INF"}, {5, 5, 0, 1, 0, 1}, 0xff800000, one, one},
        {{"BX=10"}, {1, inf, 0, 1, 0, 1}, 0x00000000, one, one},   // finite / infinity
        {{"BX=10"}, {-inf, inf, 0, 1, 0, 1}, 0x00000000, one, one},
        {{"BX=-10"}, {-inf, 1, 0, 1, 0, 1}, 0x80000000, one, one},
        {{"BX=1e-30"}, {0, 1e30f, 0, 1, 0, 1}, 0x00000000, one, one},   // underflow is no fault
        // Extents of more than 64 bits, whose rounding moves the quotient
        // across a float halfway point: binary128 steps, or an exact
        // quotient, give the neighbour in the comment. Found and checked
        // with tools/double_rounding_cases.py and x87 long double.
        {{"BX=90.80754089355469"}, {-4.880235104920416e-12f, 162.42050170898438f, 0, 1, 0, 1},
         0x3f0f2078, one, one},                                                          // 0x3f0f2077
        {{"BX=33629524"}, {float_of(0xb63c030f), float_of(0x4d7b3e5d), 0, 1, 0, 1}, 0x3e02b710, one, one},  // 0x3e02b711
        {{"BX=9167.6064453125"}, {float_of(0x315a8985), float_of(0x47662d61), 0, 1, 0, 1}, 0x3e1f5058, one, one},  // 0x3e1f5059
        {{"BX=227431200"}, {float_of(0x34d2067e), float_of(0x4ae3c47f), 0, 1, 0, 1}, 0x41f3c7b4, one, one}, // 0x41f3c7b3
        {{"BX=646555.375"}, {float_of(0xba3ab64b), float_of(0x4ffe12f1), 0, 1, 0, 1}, 0x389f0c0a, one, one}, // 0x389f0c09
        // The same for double steps (53 bits): the neighbour in the comment is
        // what an extent and a quotient formed in double give. Found with
        // the same construction as above, checked with x87 long double.
        {{"BX=682441.25"}, {float_of(0xb7811dae), float_of(0x4d2d7c51), 0, 1, 0, 1}, 0x3b75db48, one, one},  // 0x3b75db49
        {{"BX=211136.3125"}, {float_of(0xb140beb8), float_of(0x4757fcc1), 0, 1, 0, 1}, 0x40746294, one, one}, // 0x40746295
        {{"BX=715653.625"}, {float_of(0xb0d19a8d), float_of(0x47301137), 0, 1, 0, 1}, 0x417e0a93, one, one},  // 0x417e0a92
    };
    for (const FactorCase& c : cases) {
        InProcess run;
        Captured r = apply(c.words, c.bounds);
        std::string name = testing::PrintToString(c.words);
        EXPECT_EQ(r.status, 1000) << name << r.out << r.err;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(bits_of(RS.xScale), c.x) << name << std::hex << " x " << bits_of(RS.xScale);
        EXPECT_EQ(bits_of(RS.yScale), c.y) << name << std::hex << " y " << bits_of(RS.yScale);
        EXPECT_EQ(bits_of(RS.zScale), c.z) << name << std::hex << " z " << bits_of(RS.zScale);
    }
}

struct FaultCase {
    std::vector<std::string> words;
    Bounds bounds;
    const char* kind;
    std::string out;   // messages printed before the fault
};

TEST(Factors, FaultsEndTheRunAtTheWord)
{
    const Bounds flat_x{5, 5, 0, 1, 0, 1};
    const Bounds infinite_x{inf, inf, 0, 1, 0, 1};
    const FaultCase cases[] = {
        {{"BX=10"}, flat_x, "Divide by 0", ""},
        {{"BX=-1e-30"}, flat_x, "Divide by 0", ""},
        {{"BX=0"}, flat_x, "Domain", ""},
        {{"BA=1"}, {0, 1, 2, 2, 0, 1}, "Divide by 0", ""},      // y, after x
        {{"BX=1"}, infinite_x, "Domain", ""},                   // infinity minus itself
        {{"BX=1"}, {-inf, -inf, 0, 1, 0, 1}, "Domain", ""},
        {{"BX=+INF"}, {0, inf, 0, 1, 0, 1}, "Domain", ""},      // infinity / infinity
        {{"BX=10"}, {0, 1e-45f, 0, 1, 0, 1}, "Overflow", ""},   // 10 / 2^-149
        {{"SX=1e30", "SX=1e30"}, example, "Overflow", ""},
        {{"SX=3e38", "SX=-2"}, example, "Overflow", ""},
        {{"SX=+INF", "SX=0"}, example, "Domain", ""},
        {{"SX=0", "SX=-INF"}, example, "Domain", ""},
        {{"SX=1e-50", "SX=1e40"}, example, "Domain", ""},       // zero factor, infinite value
        {{"SX=+NAN"}, example, "Domain", ""},
        {{"sz=-NAN"}, example, "Domain", ""},
        {{"BY=+NAN"}, example, "Domain", ""},
        {{"BY=-NAN"}, flat_x, "Domain", ""},
        // a one-point file whose x is a NaN: the extent is a NaN
        {{"BX=10"}, {nan, nan, 0, 1, 0, 1}, "Domain", ""},
        {{"SX=2e4932"}, example, "Overflow", ""},
        {{"XS=2e4932"}, example, "Overflow", ""},   // the number is read before the letters
        // earlier messages stay, later words are not read, no usage text
        {{"SQ=1", "SX2", "SX=2e4932", "SY=bad"}, example, "Overflow",
         "\nunsupported Argument: 'SQ=1'\nunsupported Argument: 'SX2'"},
    };
    for (const FaultCase& c : cases) {
        InProcess run;
        Captured r = apply(c.words, c.bounds);
        std::string name = testing::PrintToString(c.words);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, std::string("Floating point error: ") + c.kind + ".\n") << name;
        EXPECT_EQ(r.out, c.out) << name;
    }
}

TEST(Factors, RejectedWordsAreAllReportedThenUsage)
{
    InProcess run;
    Captured r = apply({"SX2", "SX=2", "", "BQ=2", "SY=3", "XS=2"});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, std::string("\nunsupported Argument: 'SX2'") + "\nunsupported Argument: ''" +
                         "\nunsupported Argument: 'BQ=2'" + "\nunsupported Argument: 'XS=2'" +
                         expected_usage);
    EXPECT_EQ(r.err, "");
    // the good words were still applied, in order
    EXPECT_EQ(RS.xScale, 2.0f);
    EXPECT_EQ(RS.yScale, 3.0f);
}

// Black-box: a run with rejected words prints one line per word, in order,
// then the usage text, and leaves the file alone.
struct RejectCase {
    std::vector<std::string> words;
    std::vector<std::string> rejected;
};

TEST(Arguments, RejectedFormsLeaveFileUnchanged)
{
    const RejectCase cases[] = {
        {{"SX2"}, {"SX2"}},
        {{"SX="}, {"SX="}},
        {{"SX=abc"}, {"SX=abc"}},
        {{""}, {""}},
        {{"S"}, {"S"}},
        {{"SX"}, {"SX"}},
        {{"SQ=2"}, {"SQ=2"}},
        {{"BQ=2"}, {"BQ=2"}},
        {{"XS=2"}, {"XS=2"}},
        {{"CX=1"}, {"CX=1"}},
        {{" X=2"}, {" X=2"}},
        {{"SX=INF"}, {"SX=INF"}},
        {{"S1=1", "SX=2", "Q", "BZ=1", "sy=x"}, {"S1=1", "Q", "sy=x"}},
    };
    const std::string bytes = model_bytes(1, {point(1, 5, -2), point(-3, 2, 7)});
    for (const RejectCase& c : cases) {
        TempFile f(bytes);
        RunResult r = run_on(f, c.words);
        std::string expected;
        for (const std::string& w : c.rejected)
            expected += "\nunsupported Argument: '" + w + "'";
        expected += expected_usage;
        std::string name = testing::PrintToString(c.words);
        EXPECT_EQ(r.out, expected) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.status, 255) << name;
        EXPECT_EQ(f.contents(), bytes) << name;
    }
}

// Black-box: a fault at a word ends the run with the file unchanged.
TEST(Arguments, FaultLeavesFileUnchanged)
{
    struct Case {
        std::vector<PointBits> points;
        std::vector<std::string> words;
        const char* err;
    };
    const Case cases[] = {
        {{point(1, 2, 3)}, {"BX=10"}, "Floating point error: Divide by 0.\n"},
        {{point(1, 2, 3)}, {"BZ=0"}, "Floating point error: Domain.\n"},
        {{point(1, 2, 3), point(2, 3, 4)}, {"SX=+NAN"}, "Floating point error: Domain.\n"},
        {{point(1, 2, 3), point(2, 3, 4)}, {"SY=1e30", "SY=1e30"}, "Floating point error: Overflow.\n"},
        {{point(1, 2, 3), point(2, 3, 4)}, {"SX=2e4932"}, "Floating point error: Overflow.\n"},
        {{point(inf, 2, 3), point(inf, 3, 4)}, {"BX=1"}, "Floating point error: Domain.\n"},
        {{point(0, 2, 3), point(inf, 3, 4)}, {"BX=+INF"}, "Floating point error: Domain.\n"},
        {{point(0, 2, 3), point(1e-45f, 3, 4)}, {"BX=10"}, "Floating point error: Overflow.\n"},
        {{point(1, 2, 3), point(2, 3, 4)}, {"SZ=+INF", "SZ=0"}, "Floating point error: Domain.\n"},
    };
    for (const Case& c : cases) {
        const std::string bytes = model_bytes(0, c.points);
        TempFile f(bytes);
        RunResult r = run_on(f, c.words);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(f.contents(), bytes);
    }
}

} // namespace
