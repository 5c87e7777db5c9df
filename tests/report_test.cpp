// SPDX-License-Identifier: MIT
// Black-box runs of the report: a file name alone, the run frame around it,
// and the files it refuses. Every run also checks that the file's bytes
// stayed as they were.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "model_file/bounds_scan.h"
#include "unprivileged.h"

namespace {

// One line of the report; lo and hi as printed, already 21 columns wide.
std::string line(char axis, const std::string& lo, const std::string& hi)
{
    return "\n\t" + lo + " <= " + std::string(1, axis) + " <= " + hi;
}

std::string report(int points, const std::string& x, const std::string& y, const std::string& z)
{
    return expected_banner + ("\n" + std::to_string(points) + " Points found\n") + x + y + z + "\n";
}

constexpr float inf = std::numeric_limits<float>::infinity();

struct ReportCase {
    const char* name;
    std::string file;
    std::string out;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, PrintsCountAndBoundsAndLeavesFileAlone)
{
    const ReportCase& c = GetParam();
    TempFile f(c.file);
    RunResult r = run_kaldofen({f.path});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.contents(), c.file);
}

const std::string zero = "         0.0000000000";

INSTANTIATE_TEST_SUITE_P(
    Cases, Report,
    ::testing::Values(
        ReportCase{"three_points",
                   model_bytes(0, {point(1, 5, -2), point(-3, 2, 7), point(4, -1, 0)}),
                   report(3, line('x', "        -3.0000000000", "         4.0000000000"),
                          line('y', "        -1.0000000000", "         5.0000000000"),
                          line('z', "        -2.0000000000", "         7.0000000000"))},
        ReportCase{"single_point", model_bytes(0, {point(1.5f, -2.25f, 0)}),
                   report(1, line('x', "         1.5000000000", "         1.5000000000"),
                          line('y', "        -2.2500000000", "        -2.2500000000"),
                          line('z', zero, zero))},
        // points after three polygon records, which must be skipped
        ReportCase{"three_polygons_two_points",
                   model_bytes(3, {point(2, 3, 4), point(-2, -3, -4)}),
                   report(2, line('x', "        -2.0000000000", "         2.0000000000"),
                          line('y', "        -3.0000000000", "         3.0000000000"),
                          line('z', "        -4.0000000000", "         4.0000000000"))},
        ReportCase{"no_points_reports_zeros", model_bytes(0, {}),
                   report(0, line('x', zero, zero), line('y', zero, zero), line('z', zero, zero))},
        ReportCase{"trailing_bytes_ignored", model_bytes(1, {point(1, 2, 3)}, 100),
                   report(1, line('x', "         1.0000000000", "         1.0000000000"),
                          line('y', "         2.0000000000", "         2.0000000000"),
                          line('z', "         3.0000000000", "         3.0000000000"))},
        // negative zero keeps its sign; denormals print as zeros of their sign;
        // infinities are bounds like any other value
        ReportCase{"infinities_zeros_denormals",
                   model_bytes(0, {point(-0.0f, 1e-45f, inf), point(0.0f, -1e-45f, -inf)}),
                   report(2, line('x', "        -0.0000000000", "        -0.0000000000"),
                          line('y', "        -0.0000000000", "         0.0000000000"),
                          line('z', "                 -INF", "                 +INF"))},
        // wide numbers widen the field; the digits are the exact expansion
        ReportCase{"huge_values",
                   model_bytes(0, {point(1e30f, -3e38f, 3.4028234663852886e38f),
                                   point(1e30f, 3e38f, 0)}),
                   report(2,
                          line('x', "1000000015047466219876688855040.0000000000",
                               "1000000015047466219876688855040.0000000000"),
                          line('y', "-300000000549775575777803994281145270272.0000000000",
                               "300000000549775575777803994281145270272.0000000000"),
                          line('z', zero, "340282346638528859811704183484516925440.0000000000"))},
        // 2^-11 = 0.00048828125 and 3 * 2^-11 = 0.00146484375 are ties at
        // the tenth digit: to even, down and up
        ReportCase{"ties_to_even",
                   model_bytes(0, {point(0x1p-11f, 3 * 0x1p-11f, 0.1f)}),
                   report(1, line('x', "         0.0004882812", "         0.0004882812"),
                          line('y', "         0.0014648438", "         0.0014648438"),
                          line('z', "         0.1000000015", "         0.1000000015"))},
        // a zero bound has the sign of the first zero met: +0 before -0,
        // and the reverse, on the low side and on the high side
        ReportCase{"zero_signs_first_met",
                   model_bytes(0, {point(1, -1, 3), point(0.0f, -0.0f, -0.0f), point(-0.0f, 0.0f, 0.0f),
                                   point(2, -2, 4)}),
                   report(4, line('x', zero, "         2.0000000000"),
                          line('y', "        -2.0000000000", "        -0.0000000000"),
                          line('z', "        -0.0000000000", "         4.0000000000"))},
        ReportCase{"zero_signs_first_met_reversed",
                   model_bytes(0, {point(1, -1, 3), point(-0.0f, 0.0f, 0.0f), point(0.0f, -0.0f, -0.0f),
                                   point(2, -2, 4)}),
                   report(4, line('x', "        -0.0000000000", "         2.0000000000"),
                          line('y', "        -2.0000000000", zero),
                          line('z', zero, "         4.0000000000"))},
        // with one point no comparison meets the NaN: it is reported
        ReportCase{"nan_in_single_point",
                   model_bytes(0, {{0x7fc00000u, 0xffc00001u, bits_of(1)}}),
                   report(1, line('x', "                 +NAN", "                 +NAN"),
                          line('y', "                 -NAN", "                 -NAN"),
                          line('z', "         1.0000000000", "         1.0000000000"))}),
    [](const auto& info) { return std::string(info.param.name); });

// Points spread over a file of the largest counts: positions far beyond
// 65,535, each bound set by a different record.
TEST(ReportLargest, FindsBoundsAtFarPositions)
{
    std::vector<PointBits> pts(32767, point(1, 1, 1));
    pts[0] = point(2, 1, 1);
    pts[16000] = point(1, -7, 1);
    pts[30000] = point(1, 1, 9);
    pts[32766] = point(-5, 1, 1);
    std::string bytes = model_bytes(32767, pts);
    ASSERT_EQ(bytes.size(), model_length(32767, 32767));
    TempFile f(bytes);
    RunResult r = run_kaldofen({f.path});
    EXPECT_EQ(r.out, report(32767, line('x', "        -5.0000000000", "         2.0000000000"),
                            line('y', "        -7.0000000000", "         1.0000000000"),
                            line('z', "         1.0000000000", "         9.0000000000")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.contents(), bytes);
}

// The first zero on an axis decides the sign of a zero bound, also when
// it comes in a later chunk than the one read first, and whether the next
// zero follows in the same pair of records or in the next pair (an odd
// first index: the scan takes records in pairs), or in the next chunk.
TEST(ReportZeroSign, FirstZeroAcrossChunks)
{
    for (int first : {chunk + 1, 5, chunk + chunk / 40, chunk - 1, chunk}) {
        for (bool negative_first : {false, true}) {
            std::vector<PointBits> pts(three_chunks, point(5, 1, 1));
            pts[static_cast<std::size_t>(first)] = point(negative_first ? -0.0f : 0.0f, 1, 1);
            pts[static_cast<std::size_t>(first) + 1] = point(negative_first ? 0.0f : -0.0f, 1, 1);
            pts.back() = point(-0.0f, 1, 1);
            TempFile f(model_bytes(0, pts));
            RunResult r = run_kaldofen({f.path});
            const std::string lo = negative_first ? "        -0.0000000000" : zero;
            EXPECT_EQ(r.out, report(three_chunks, line('x', lo, "         5.0000000000"),
                                    line('y', "         1.0000000000", "         1.0000000000"),
                                    line('z', "         1.0000000000", "         1.0000000000")))
                << first << negative_first;
        }
    }
}

// A NaN that meets an ordered comparison ends the run before anything is
// printed on the standard output.
TEST(ReportNan, DomainFaultBeforeAnyOutput)
{
    const std::uint32_t qnan = 0x7fc00000u;
    std::vector<std::string> files = {
        model_bytes(0, {{qnan, 0, 0}, point(1, 1, 1)}),
        model_bytes(2, {point(1, 1, 1), point(2, 2, 2), {0, 0, 0xffc00000u}}),
        model_bytes(0, {point(1, 1, 1), {0, 0x7f800001u, 0}}),   // a signaling NaN too
        // in the last record of a second chunk, alone in its pair
        [] {
            std::vector<PointBits> v(chunk + 1, point(1, 1, 1));
            v[chunk] = {0, 0, 0x7fc00000u};
            return model_bytes(0, v);
        }(),
    };
    for (const std::string& bytes : files) {
        TempFile f(bytes);
        RunResult r = run_kaldofen({f.path});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Floating point error: Domain.\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(f.contents(), bytes);
    }
}

// The scan fed by hand, as the preview feeds it: the same findings
// wherever the chunks end, and a NaN told after the chunk that has it,
// without ending anything.
TEST(ScanFed, FindingsWhereverTheChunksEnd)
{
    // x: -0, 3, +0, -2; y: 1, 1, 1, 1; z: 7, -inf, 2, 2; then a NaN in y.
    const std::uint32_t minus_zero = 0x80000000u, minus_inf = 0xff800000u;
    const std::uint32_t records[5][words_per_record] = {
        {minus_zero, bits_of(1), bits_of(7), 0x7fc00001u, 0, 0},   // a NaN in the tail: never a coordinate
        {bits_of(3), bits_of(1), minus_inf, 0, 0, 0},
        {0, bits_of(1), bits_of(2), 0, 0, 0},
        {bits_of(-2), bits_of(1), bits_of(2), 0, 0, 0},
        {0, 0x7fc00000u, 0, 0, 0, 0},
    };
    for (int first : {1, 2, 3, 4}) {
        BoundsScan scan(4);
        scan.take(records[0], first);
        if (first < 4)
            scan.take(records[first], 4 - first);
        EXPECT_FALSE(scan.nan_met());
        ScanFindings f = scan.finish();
        EXPECT_FALSE(f.nan_met);
        EXPECT_EQ(f.lo[0], bits_of(-2)) << first;
        EXPECT_EQ(f.hi[0], bits_of(3));
        EXPECT_EQ(f.lo[1], bits_of(1));
        EXPECT_EQ(f.hi[1], bits_of(1));
        EXPECT_EQ(f.lo[2], minus_inf);
        EXPECT_EQ(f.hi[2], bits_of(7));
        EXPECT_TRUE(f.summary[0].zero);
        EXPECT_FALSE(f.summary[0].infinity);
        EXPECT_EQ(f.summary[0].finite_max, bits_of(3));
        EXPECT_TRUE(f.summary[2].infinity);
        EXPECT_EQ(f.summary[2].finite_max, bits_of(7));
    }
    BoundsScan scan(5);
    scan.take(records[0], 2);
    EXPECT_FALSE(scan.nan_met());
    scan.take(records[2], 3);
    EXPECT_TRUE(scan.nan_met());
    EXPECT_TRUE(scan.finish().summary[1].nan);
    // One point compares nothing: a NaN is only in its summary.
    BoundsScan one(1);
    one.take(records[4], 1);
    ScanFindings f = one.finish();
    EXPECT_FALSE(f.nan_met);
    EXPECT_EQ(f.hi[1], 0x7fc00000u);
    EXPECT_TRUE(f.summary[1].nan);
}


TEST(RunFrame, NoArgumentsPrintsUsageOnly)
{
    RunResult r = run_kaldofen({});
    EXPECT_EQ(r.out, expected_usage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
}

TEST(RunFrame, CantOpenMissingFileOrDirectory)
{
    TempFile f("");
    std::string missing = f.dir + "/no such file";
    RunResult r = run_kaldofen({missing});
    EXPECT_EQ(r.out, "\ncan't open file '" + missing + "'\n");
    EXPECT_EQ(r.status, 1);
    r = run_kaldofen({f.dir});
    EXPECT_EQ(r.out, "\ncan't open file '" + f.dir + "'\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

#ifndef _WIN32
// The file is opened for update also to report. Root can write any file,
// so the program runs as nobody there; the directory and the file are
// open to that user for reading, and the same run with the write bits
// shows that only the missing write permission refuses the file. (Wine,
// run by root, opens a read-only file for update too: there is no Windows
// run of this.)
TEST(RunFrame, ReadOnlyFileIsRefused)
{
    const std::string bytes = model_bytes(0, {point(1, 2, 3)});
    TempFile f(bytes);
    UnprivilegedRuns as_nobody;
    ASSERT_EQ(chmod(f.dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(f.path.c_str(), 0666), 0);
    RunResult writable = run_kaldofen({f.path});
    ASSERT_EQ(writable.status, 0) << "no report on a file that may be written:" << writable.out;
    ASSERT_EQ(chmod(f.path.c_str(), 0444), 0);
    RunResult r = run_kaldofen({f.path});
    EXPECT_EQ(r.out, "\ncan't open file '" + f.path + "'\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(f.contents(), bytes);
}
#endif

TEST(RunFrame, OtherProgramNameStillShowsOwnName)
{
    TempFile f(model_bytes(0, {point(1, 2, 3)}));
    RunResult r = run_kaldofen({f.path}, "/usr/local/bin/other-name");
    EXPECT_EQ(r.out.rfind(expected_banner, 0), 0u);
    EXPECT_EQ(r.status, 0);
    r = run_kaldofen({}, "other-name");
    EXPECT_EQ(r.out, expected_usage);
}

struct MalformedCase {
    const char* name;
    std::string file;
    std::string message;   // %s stands for the file's path
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, RefusedBeforeAnythingElse)
{
    const MalformedCase& c = GetParam();
    TempFile f(c.file);
    std::string expected = c.message;
    expected.replace(expected.find("%s"), 2, f.path);
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"SA=2"}}) {
        RunResult r = run_on(f, words);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(f.contents(), c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Malformed,
    ::testing::Values(
        MalformedCase{"empty", "", "\nfile '%s' has no model header\n"},
        MalformedCase{"three_bytes", std::string("\x01\x00\x01", 3),
                      "\nfile '%s' has no model header\n"},
        MalformedCase{"negative_polycount", model_bytes(-1, 1, 0, {point(1, 1, 1)}),
                      "\nfile '%s' has a negative record count\n"},
        MalformedCase{"negative_pointcount", model_bytes(0, -32768, 0, {point(1, 1, 1)}),
                      "\nfile '%s' has a negative record count\n"},
        MalformedCase{"short_by_a_byte",
                      model_bytes(3, {point(1, 1, 1), point(2, 2, 2)}).substr(0, model_length(3, 2) - 1),
                      "\nfile '%s' is shorter than its 3 polygons and 2 points need\n"},
        MalformedCase{"header_only_with_counts", model_bytes(2, 5, 0, {}),
                      "\nfile '%s' is shorter than its 2 polygons and 5 points need\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
