// SPDX-License-Identifier: MIT
// Black-box runs of the rescale: every coordinate against products formed
// here (a float product is exact in double, so rounding that to float is
// the one correct rounding), every other byte against the file as written.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
std::string rescale_output(int points)
{
    return expected_banner + ("\n" + std::to_string(points) + " Points found\n");
}

float product(float a, float b) { return static_cast<float>(static_cast<double>(a) * b); }

struct RescaleCase {
    const char* name;
    std::int16_t polycount;
    std::vector<PointBits> before;
    std::vector<std::string> words;
    std::vector<PointBits> after;
    std::size_t trailing;
};

void PrintTo(const RescaleCase& c, std::ostream* os) { *os << c.name; }

class Rescale : public ::testing::TestWithParam<RescaleCase> {};

TEST_P(Rescale, RewritesOnlyTheCoordinates)
{
    const RescaleCase& c = GetParam();
    const std::string bytes = model_bytes(c.polycount, c.before, c.trailing);
    TempFile f(bytes);
    RunResult r = run_on(f, c.words);
    EXPECT_EQ(r.out, rescale_output(static_cast<int>(c.before.size())));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.contents(), with_coordinates(bytes, c.polycount, c.after));
}

const std::uint32_t qnan = 0x7fc00001u;

INSTANTIATE_TEST_SUITE_P(
    Cases, Rescale,
    ::testing::Values(
        // z from -2..3 to -4..6: fitted to 10 about the origin
        RescaleCase{"bound_z", 0,
                    {point(1, 1, -2), point(2, 2, 3), point(3, 3, 0.5f)}, {"BZ=10"},
                    {point(1, 1, -4), point(2, 2, 6), point(3, 3, 1)}, 0},
        // z times 10/9 rounded to 0x3f8e38e4
        RescaleCase{"half_then_bound", 0,
                    {point(1, 5, -2), point(-3, 2, 7), point(4, -1, 0)}, {"SA=0.5", "BZ=10"},
                    {{bits_of(0.5f), bits_of(2.5f), 0xc00e38e4u},
                     {bits_of(-1.5f), bits_of(1.0f), 0x40f8e38fu},
                     {bits_of(2.0f), bits_of(-0.5f), 0}}, 0},
        // polygons, tails and trailing bytes come back as they were
        RescaleCase{"factors_of_one", 3,
                    {point(1.1f, -0.0f, 1e-45f), point(inf, -inf, 3e38f)}, {"SX=1"},
                    {point(1.1f, -0.0f, 1e-45f), point(inf, -inf, 3e38f)}, 7},
        // records after three polygon records, the bytes around them untouched
        RescaleCase{"three_polygons_two_points", 3, {point(1, 2, 3), point(-4, 5, -6)}, {"SY=2"},
                    {point(1, 4, 3), point(-4, 10, -6)}, 4},
        RescaleCase{"zero_keeps_signs", 0,
                    {point(5, -5, 1e-45f), point(-1e-45f, 0, -0.0f)}, {"SA=0"},
                    {point(0.0f, -0.0f, 0.0f), point(-0.0f, 0.0f, -0.0f)}, 0},
        RescaleCase{"minus_one_flips_signs", 2,
                    {point(1.5f, -1e-45f, inf), point(-0.0f, 0.0f, -3e38f)}, {"sa=-1"},
                    {point(-1.5f, 1e-45f, -inf), point(0.0f, -0.0f, 3e38f)}, 0},
        // a quiet NaN in a one-point file is not a number: it stays as it is
        RescaleCase{"quiet_nan_kept", 0, {{qnan, 0xffc00000u, bits_of(2)}}, {"SA=-1"},
                    {{qnan, 0xffc00000u, bits_of(-2)}}, 0},
        RescaleCase{"denormal_results", 0,
                    {point(0x1p-126f, 3.0f, -0x1p-140f)}, {"SA=0.25"},
                    {{0x00200000u, bits_of(0.75f), 0x80000080u}}, 0},
        RescaleCase{"infinite_factor_on_nonzero", 0, {point(2, -3, 4), point(-1e-45f, 1, 1)},
                    {"SX=+INF"}, {point(inf, -3, 4), point(-inf, 1, 1)}, 0},
        RescaleCase{"no_points", 0, {}, {"SA=2"}, {}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest legal file: 32,767 polygons and 32,767 points, the last
// record far past 2^16 bytes, every coordinate checked.
TEST(RescaleLargest, EveryCoordinateMatchesItsProduct)
{
    std::vector<PointBits> before, after;
    const float fx = 3.0f, fy = -0.5f, fz = 0x1p-20f;
    for (int i = 0; i < 32767; ++i) {
        float x = static_cast<float>(i) * 1.25f - 20000.0f;
        float y = std::ldexp(1.0f + static_cast<float>(i % 97) / 97.0f, i % 200 - 160);
        float z = static_cast<float>(i % 1000) * 0.001f;
        before.push_back(point(x, y, z));
        after.push_back(point(product(x, fx), product(y, fy), product(z, fz)));
    }
    const std::string bytes = model_bytes(32767, before);
    TempFile f(bytes);
    RunResult r = run_on(f, {"SX=3", "SY=-0.5", "SZ=9.5367431640625e-7"});
    EXPECT_EQ(r.out, rescale_output(32767));
    EXPECT_EQ(r.status, 0);
    const std::string now = f.contents();
    ASSERT_EQ(now.size(), bytes.size());
    EXPECT_EQ(now, with_coordinates(bytes, 32767, after));
    PointBits last = point_in(now, 32767, 32766);
    EXPECT_EQ(last.x, after.back().x);
}

struct FaultCase {
    const char* name;
    std::vector<PointBits> points;
    std::vector<std::string> words;
    std::string err;
};

// A run that faults: the banner and the point count, then the message on
// the standard error instead of the closing line feed, status 1, and the
// file (polycount polygons, trailing bytes after the points) as it was.
void expect_fault_leaves_file(const FaultCase& c, std::int16_t polycount, std::size_t trailing)
{
    const std::string bytes = model_bytes(polycount, c.points, trailing);
    TempFile f(bytes);
    RunResult r = run_on(f, c.words);
    EXPECT_EQ(r.out, expected_banner + ("\n" + std::to_string(c.points.size()) + " Points found")) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(f.contents(), bytes) << c.name;
}

// A fault found anywhere in the file leaves every byte as it was.
TEST(RescaleFault, FileByteIdentical)
{
    std::vector<PointBits> many(5000, point(1, 1, 1));
    std::vector<PointBits> big_middle = many;
    big_middle[2500] = point(1, 1e10f, 1);
    std::vector<PointBits> zero_middle = many;
    zero_middle[4000] = point(0, 1, 1);
    std::vector<PointBits> inf_last = many;
    inf_last[4999] = point(1, 1, -inf);
    const FaultCase cases[] = {
        {"overflow_in_the_middle", big_middle, {"SY=1e30"}, "Floating point error: Overflow.\n"},
        {"infinite_factor_meets_zero", zero_middle, {"SX=+INF"}, "Floating point error: Domain.\n"},
        {"zero_factor_meets_infinity", inf_last, {"SZ=0"}, "Floating point error: Domain.\n"},
        // a signaling NaN (one point: the scan compares nothing) is an invalid operand
        {"signaling_nan", {{0x7f800001u, 0, 0}}, {"SX=2"}, "Floating point error: Domain.\n"},
    };
    for (const FaultCase& c : cases)
        expect_fault_leaves_file(c, 1, 3);
}

} // namespace

namespace {

// Faults that the bounds do not show: the scan's summary of each axis
// must still find them, and the run must end with the message of the
// first faulting product in record order (x before y before z within a
// record), before anything is written.
TEST(RescaleSummary, FaultsHiddenFromTheBounds)
{
    auto many = [](int n, int at, PointBits p) {
        std::vector<PointBits> v(static_cast<std::size_t>(n), point(1, -1, 2));
        v[0] = point(inf, inf, inf);   // every bound on the high side is an infinity
        v[1] = point(-2, -2, -2);
        v[static_cast<std::size_t>(at)] = p;
        return v;
    };
    // A chunk and a part of the next: the infinities in the first chunk.
    const int n = chunk + chunk / 10, in_second = chunk + chunk / 20;
    const FaultCase cases[] = {
        // the largest finite magnitude hides behind an infinite bound: in
        // a later chunk, whose own bounds are finite, and in the chunk of
        // the infinities
        {"overflow_x", many(n, in_second, point(3e30f, 1, 1)), {"SX=1e10"}, "Floating point error: Overflow.\n"},
        {"overflow_y", many(n, chunk / 2, point(1, -3e30f, 1)), {"SY=1e10"}, "Floating point error: Overflow.\n"},
        {"overflow_z", many(50, 7, point(1, 1, 3e30f)), {"SZ=-1e10"}, "Floating point error: Overflow.\n"},
        // a zero between the bounds, an infinite factor
        {"infinite_factor_zero_inside", many(n, n - 1, point(1, 1, -0.0f)), {"SZ=+INF"}, "Floating point error: Domain.\n"},
        // an infinity met by a zero factor
        {"zero_factor_infinity", many(40, 20, point(1, -inf, 1)), {"SY=0"}, "Floating point error: Domain.\n"},
        // a signaling NaN in a one-point file, on y
        {"signaling_nan_y", {{bits_of(1), 0xff800001u, bits_of(1)}}, {"SA=2"}, "Floating point error: Domain.\n"},
        // two faults in different records: the first in record order wins
        {"overflow_then_domain",
         [&] { auto v = many(n, 5, point(1, 1e30f, 1)); v[9] = point(0, 1, 1); return v; }(),
         {"SX=+INF", "SY=1e10"}, "Floating point error: Overflow.\n"},
        {"domain_then_overflow",
         [&] { auto v = many(n, 9, point(1, 1e30f, 1)); v[5] = point(0, 1, 1); return v; }(),
         {"SX=+INF", "SY=1e10"}, "Floating point error: Domain.\n"},
        // within one record, x before z
        {"x_before_z", many(n, in_second, point(0, 1, 1e30f)), {"SX=+INF", "SZ=1e10"}, "Floating point error: Domain.\n"},
    };
    for (const FaultCase& c : cases)
        expect_fault_leaves_file(c, 2, 5);
}

// The products where the summary lets one pass do the work, at the edges
// of the program's chunks: exactly one chunk, one chunk and one record,
// two chunks and one record; and a file whose largest finite magnitude sits
// behind an infinity but does not overflow.
TEST(RescaleSummary, OnePassAtChunkEdges)
{
    for (int n : {chunk, chunk + 1, 2 * chunk + 1}) {
        std::vector<PointBits> before, after;
        for (int i = 0; i < n; ++i) {
            float x = static_cast<float>(i) - 1000.5f;
            float y = i == n - 1 ? -inf : std::ldexp(1.0f, i % 120 - 60);
            float z = i % 7 == 0 ? -0.0f : 1.0f / static_cast<float>(i + 1);
            before.push_back(point(x, y, z));
            after.push_back(point(product(x, -3.0f), product(y, 0x1p60f), product(z, 1e-3f)));
        }
        const std::string bytes = model_bytes(1, before, 3);
        TempFile f(bytes);
        RunResult r = run_on(f, {"SX=-3", "SY=1152921504606846976", "SZ=1e-3"});
        EXPECT_EQ(r.out, rescale_output(n)) << n;
        EXPECT_EQ(r.status, 0) << n;
        EXPECT_EQ(f.contents(), with_coordinates(bytes, 1, after)) << n;
    }
}

} // namespace
