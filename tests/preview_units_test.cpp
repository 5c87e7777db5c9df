// SPDX-License-Identifier: MIT
// kaldofen-preview's own steps, in-process, on every target the suite runs
// on (the cross builds and Windows included), against values worked out
// outside the code: decimal texts of floats as exact decimal arithmetic
// gives them, nearest floats at ties and edges by hand, the model file's
// refusals as kaldofen words them, and the places of the sample cube's
// views from the layout's rules (80 pixels a unit, centred in 320 × 240
// frames). The black-box test (preview_test.py) covers the program.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "fit.h"
#include "model_points.h"
#include "number_scan.h"
#include "ply.h"
#include "preview_checks.h"
#include "views.h"

namespace {

struct TextCase {
    std::uint32_t bits;
    const char* general;   // %.9g
    const char* fixed;     // %.10f
};

// Zeros of both signs, the least denormal, the largest float, no floats
// (1/3, 0.1, 1e-4 and its neighbour above) as their nearest, both sides of
// the %g exponent switch, exact ties in the tenth decimal (2^-11 to even
// 2, 3 × 2^-11 up to 8) and in the ninth digit (2^-14 to even 2).
const TextCase text_cases[] = {
    {0x00000000, "0", "0.0000000000"},
    {0x80000000, "-0", "-0.0000000000"},
    {0x00000001, "1.40129846e-45", "0.0000000000"},
    {0x80000001, "-1.40129846e-45", "-0.0000000000"},
    {0x7f7fffff, "3.40282347e+38", "340282346638528859811704183484516925440.0000000000"},
    {0x3eaaaaab, "0.333333343", "0.3333333433"},
    {0x3dcccccd, "0.100000001", "0.1000000015"},
    {0x38d1b717, "9.99999975e-05", "0.0001000000"},
    {0x38d1b718, "0.000100000005", "0.0001000000"},
    {0x4e6e6b28, "1e+09", "1000000000.0000000000"},
    {0x4e6e6b27, "999999936", "999999936.0000000000"},
    {0x3a000000, "0.00048828125", "0.0004882812"},
    {0x3ac00000, "0.00146484375", "0.0014648438"},
    {0x38800000, "6.10351562e-05", "0.0000610352"},
    {0x4b800000, "16777216", "16777216.0000000000"},
    {0xc2f6e979, "-123.456001", "-123.4560012817"},
};

// The preview's texts of numbers are the C library's, as kaldofen's
// report is: on every target the suite runs on, the same digits.
TEST(PreviewNumbers, DecimalTextsOfFloats)
{
    for (const TextCase& c : text_cases) {
        SCOPED_TRACE(c.general);
        EXPECT_EQ(coordinate_text(c.bits), c.general);
        EXPECT_EQ(bound_text(c.bits), c.fixed);
    }
    EXPECT_EQ(coordinate_text(0x7f800000), "inf");
    EXPECT_EQ(coordinate_text(0xff800000), "-inf");
    EXPECT_EQ(coordinate_text(0xffc00000), "nan");
    EXPECT_EQ(coordinate_text(0x7fa00001), "nan");
    EXPECT_EQ(bound_text(0xff800000), "-INF");
    EXPECT_EQ(bound_text(0xffc00000), "-NAN");
    EXPECT_EQ(bound_text(0x7fa00001), "+NAN");
}

ModelPoints read_ok(const TempFile& f)
{
    ModelPoints m;
    std::string refusal;
    EXPECT_TRUE(read_model_points(f.path.c_str(), &m, &refusal)) << refusal;
    return m;
}

// The report's lines of the built kaldofen for the file, with the
// padding of its columns squeezed out: "lo <= x <= hi", ...
std::vector<std::string> reported_lines(const TempFile& f)
{
    RunResult r = run_kaldofen({f.path});
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = r.out.find("\n\t", at)) != std::string::npos) {
        at += 2;
        std::size_t end = r.out.find('\n', at);
        std::string line, padded = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (char c : padded)
            if (c != ' ' || (!line.empty() && line.back() != ' '))
                line += c;
        lines.push_back(line);
    }
    return lines;
}

// The preview's texts of the bounds are kaldofen's report, run for the
// same file on the same target: files of one point, whose bounds are its
// coordinates bit for bit, NaNs and infinities too.
TEST(PreviewModel, BoundsAsKaldofenReportsThem)
{
    std::vector<std::uint32_t> values;
    for (const TextCase& c : text_cases)
        values.push_back(c.bits);
    for (std::uint32_t special : {0x7f800000u, 0xff800000u, 0xffc00000u, 0x7fa00001u, 0x4f000000u, 0xcf7ffffeu})
        values.push_back(special);
    for (std::size_t i = 0; i < values.size(); i += 3) {
        PointBits p{values[i], values[(i + 1) % values.size()], values[(i + 2) % values.size()]};
        TempFile f(model_bytes(1, {p}));
        ModelPoints m = read_ok(f);
        const std::vector<std::string> lines = reported_lines(f);
        ASSERT_EQ(lines.size(), 3u);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(report_line(m, a), lines[static_cast<std::size_t>(a)]);
    }
}

TEST(PreviewModel, RefusedAsKaldofenRefuses)
{
    struct Case {
        std::string bytes;
        std::string text;   // after the file's name
    };
    const std::vector<PointBits> two{point(1, 2, 3), point(4, 5, 6)};
    const Case cases[] = {
        {"", "' has no model header\n"},
        {std::string("\x00\x00\x01", 3), "' has no model header\n"},
        {model_bytes(-1, 0, 0, {}, 100), "' has a negative record count\n"},
        {model_bytes(0, -5, 0, {}, 100), "' has a negative record count\n"},
        {model_bytes(1, two).substr(0, model_length(1, 2) - 1), "' is shorter than its 1 polygons and 2 points need\n"},
    };
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        ModelPoints m;
        std::string refusal;
        EXPECT_FALSE(read_model_points(f.path.c_str(), &m, &refusal));
        EXPECT_EQ(refusal, "file '" + f.path + c.text);
    }
    ModelPoints m;
    std::string refusal;
    EXPECT_FALSE(read_model_points("no such model.bin", &m, &refusal));
    EXPECT_EQ(refusal, "can't open file 'no such model.bin'\n");
}

TEST(PreviewModel, BoundsAsKaldofensScanFindsThem)
{
    // The first zero's sign, behind polygon records and before trailing bytes.
    TempFile zeros(model_bytes(2, {point(-0.0f, 1, 2), point(0.0f, -1, 2)}, 7));
    ModelPoints m = read_ok(zeros);
    EXPECT_EQ(m.pointcount, 2);
    EXPECT_EQ(m.lo[0], 0x80000000u);
    EXPECT_EQ(m.hi[0], 0x80000000u);
    EXPECT_EQ(m.lo[1], bits_of(-1));
    EXPECT_EQ(m.hi[1], bits_of(1));
    EXPECT_FALSE(m.nan_scanned);
    // One point: its bits, a signaling NaN's and a negative quiet NaN's too.
    TempFile one(model_bytes(0, {PointBits{0x7fa00001u, 0xffc00000u, bits_of(3)}}));
    m = read_ok(one);
    EXPECT_EQ(m.lo[0], 0x7fa00001u);
    EXPECT_EQ(m.hi[1], 0xffc00000u);
    EXPECT_EQ(m.coordinate(0, 0), 0x7fa00001u);
    // Two points with a NaN: no bounds, the points kept.
    TempFile nan(model_bytes(0, {point(1, 2, 3), PointBits{bits_of(4), 0x7fc00000u, bits_of(6)}}));
    m = read_ok(nan);
    EXPECT_TRUE(m.nan_scanned);
    EXPECT_EQ(m.coordinate(1, 1), 0x7fc00000u);
}

TEST(PreviewModel, PlyOfEveryKindOfCoordinate)
{
    TempFile f(model_bytes(1, {PointBits{0x80000000u, 0x00000001u, 0x7f7fffffu},
                               PointBits{0xff800000u, 0x7fa00001u, bits_of(0.5f)}}));
    ModelPoints m = read_ok(f);
    const std::string header_ascii = "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\n"
                                     "property float y\nproperty float z\nend_header\n";
    EXPECT_EQ(render_ply(m, false), header_ascii + "-0 1.40129846e-45 3.40282347e+38\n-inf nan 0.5\n");
    const std::string header_binary = "ply\nformat binary_little_endian 1.0\nelement vertex 2\nproperty float x\n"
                                      "property float y\nproperty float z\nend_header\n";
    EXPECT_EQ(render_ply(m, true), header_binary + std::string("\x00\x00\x00\x80\x01\x00\x00\x00\xff\xff\x7f\x7f"
                                                               "\x00\x00\x80\xff\x01\x00\xa0\x7f\x00\x00\x00\x3f",
                                                               24));
}

TEST(PreviewModel, FitWords)
{
    TempFile f(model_bytes(0, {point(0, 0, 0), point(1, 10, 0.5f)}));
    ModelPoints m = read_ok(f);
    struct Case {
        const char* width;
        int axis;
        const char* word;
    };
    const Case cases[] = {
        {"4", 0, "SA=4\n"}, {"1", 1, "SA=0.100000001\n"}, {"10", 2, "SA=20\n"}, {"25.5", -1, "SA=2.54999995\n"},
        {"-3", 0, "SA=-3\n"}, {"-0", 1, "SA=0\n"},
        // The grammar's edges: an exponent that no digit follows is 0; a
        // sign before a full stop; 0.05's nearest float, 0x3d4ccccd.
        {"1e", 0, "SA=1\n"}, {"+.5", 1, "SA=0.0500000007\n"}, {" 2", 0, "SA=2\n"},
        {"340282356779733661637539395458142568447", 0, "SA=3.40282347e+38\n"},   // 2^128 - 2^103 - 1
    };
    for (const Case& c : cases) {
        std::string word, refusal;
        EXPECT_TRUE(fit_word(m, c.width, c.axis, &word, &refusal)) << refusal;
        EXPECT_EQ(word, c.word);
    }
    std::string word, refusal;
    EXPECT_FALSE(fit_word(m, "340282356779733661637539395458142568448", 0, &word, &refusal));
    EXPECT_EQ(refusal, "340282356779733661637539395458142568448 / x extent is too large a factor for single precision\n");
    EXPECT_FALSE(fit_word(m, "1e-46", 2, &word, &refusal));
    EXPECT_EQ(refusal, "1e-46 / z extent rounds to a factor of 0\n");
    EXPECT_FALSE(fit_word(m, "1e-50", 0, &word, &refusal));
    EXPECT_EQ(refusal, "1e-50 / x extent rounds to a factor of 0\n");
    // Beyond the extended range, where kaldofen's own reading of the
    // number ends in "Overflow": the width is still read, and too large.
    EXPECT_FALSE(fit_word(m, "2e4932", 0, &word, &refusal));
    EXPECT_EQ(refusal, "2e4932 / x extent is too large a factor for single precision\n");
    // On an x extent of 1 the factor is the width's nearest float: halfway
    // to the even one both ways, and a digit past the 320th that is not
    // zero taking a halfway width up.
    TempFile unit(model_bytes(0, {point(0, 0, 0), point(1, 1, 1)}));
    ModelPoints u = read_ok(unit);
    const std::string past = "16777217." + std::string(330, '0'), past_one = past + "1";
    const Case rounding[] = {
        {"16777217", 0, "SA=16777216\n"},
        {"16777219", 0, "SA=16777220\n"},
        {"16777217.0000001", 0, "SA=16777218\n"},
        {past.c_str(), 0, "SA=16777216\n"},
        {past_one.c_str(), 0, "SA=16777218\n"},
    };
    for (const Case& c : rounding) {
        std::string w, r;
        EXPECT_TRUE(fit_word(u, c.width, c.axis, &w, &r)) << r;
        EXPECT_EQ(w, c.word) << c.width;
    }
}

// A width is a text that kaldofen's reader takes whole as a finite
// number: the grammar's edges, each worked out by hand from its rules.
TEST(PreviewModel, WidthsAsKaldofenReadsThem)
{
    for (const char* yes : {"1e", "1E+", "+.5", "5.", "-0", "1e-50", "+.5e-7", " \t2", "2e4932", "1e99999999999999"})
        EXPECT_TRUE(is_width(yes)) << yes;
    // Of these the reader takes no number, or only the start ("2" of
    // "2,5", "0" of "0x10", "1.2" of "1.2.3"), or an INF or a NAN.
    for (const char* no : {"", "-", ".", "e5", "+-1", "2,5", "2x", "0x10", "1.2.3", "2 ", "inf", "+INF", "-NAN"})
        EXPECT_FALSE(is_width(no)) << no;
}

// Factors from 2^127 on, where kaldofen's reader truncates toward zero
// instead of rounding: on an extent of 2^-149 (the least denormal), each
// word reads back, by kaldofen's own reader, as the nearest float to
// width × 2^149 (worked out in exact rational arithmetic); so does a
// width far below, 1e-50, whose factor there is about 7.1e-6.
TEST(PreviewModel, FitWordsReadBackInTheTruncatedRange)
{
    TempFile f(model_bytes(0, {PointBits{0, 0, 0}, PointBits{1, 0, 0}}));
    ModelPoints m = read_ok(f);
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"2.5e-7", 0x7f0637bd},  {"2.6e-7", 0x7f0b9621}, {"2.7e-7", 0x7f10f484}, {"3e-7", 0x7f210fb0},
        {"3.3e-7", 0x7f312adb},  {"3.5e-7", 0x7f3be7a2}, {"3.9e-7", 0x7f516131}, {"4e-7", 0x7f56bf95},
        {"4.2e-7", 0x7f617c5c},  {"4.5e-7", 0x7f719787}, {"4.7e-7", 0x7f7c544f}, {"4.75e-7", 0x7f7f0381},
        {"-2.5e-7", 0xff0637bd}, {"1e-50", 0x36ef73d2},
    };
    for (const auto& c : cases) {
        std::string word, refusal;
        ASSERT_TRUE(fit_word(m, c.first, 0, &word, &refusal)) << refusal;
        ASSERT_EQ(word.back(), '\n');
        ArgWord read;
        EXPECT_EQ(scan_argument(word.substr(0, word.size() - 1).c_str(), &read), 3) << word;
        EXPECT_EQ(bits_of(read.value), c.second) << c.first << " " << word;
    }
}

// The sample cube, side 2 about the origin, with one more point on the x
// axis at 2^-7: the least of the views' scales is 160 pixels for its 2
// units of height, 80 a unit; every view's frame is 320 × 240 with its
// centre at x 172 and y 172, 424 or 676 (columns from x 12, views from y
// 52, 12 apart), so the boxes run from 92 to 252 across, and the point at
// 2^-7 lies 0.625 pixels right of the centre: 172.625, a tie, to the even
// hundredth 172.62, and its dot in the pixel of 173.
TEST(PreviewViews, PlacesOfTheCube)
{
    std::vector<PointBits> points;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f})
                points.push_back(point(x, y, z));
    points.push_back(point(0.0078125f, 0, 0));
    TempFile f(model_bytes(0, points));
    ModelPoints m = read_ok(f);
    const std::string svg = render_views({{&m, Role::model}});
    const char* expected[] = {
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"344\" height=\"836\" viewBox=\"0 0 344 836\"",
        "points=\"92.00,252.00 252.00,252.00 252.00,92.00 92.00,92.00\"><title>-1.0000000000 &lt;= x &lt;= "
        "1.0000000000\n-1.0000000000 &lt;= y &lt;= 1.0000000000</title>",
        "points=\"92.00,504.00 252.00,504.00 252.00,344.00 92.00,344.00\"",
        "points=\"92.00,756.00 252.00,756.00 252.00,596.00 92.00,596.00\"",
        // The dots row by row, each run from the end of the one before: the
        // top view's corners at 92 and 252 on rows 92 and 252, and the point
        // at 172.62 in the pixel of 173 on row 172.
        "<path class=\"points\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"3.2\" stroke-linecap=\"round\" "
        "d=\"M92 92h0m160 0h0m-79 80h0m-81 80h0m160 0h0\"/>",
        // The front view's the same 252 pixels lower, its point on z = 0.
        "d=\"M92 344h0m160 0h0m-79 80h0m-81 80h0m160 0h0\"/>",
        // The side view's: the point at y 0 in the centre, z 0, at 172.
        "d=\"M92 596h0m160 0h0m-80 80h0m-80 80h0m160 0h0\"/>",
        "d=\"M167.00 172.00h10M172.00 167.00v10\"",
        "d=\"M167.00 676.00h10M172.00 671.00v10\"",
        // 5 pixels below the box, the baseline 12 further down
        "<text x=\"172.00\" y=\"269.00\" class=\"extent\" text-anchor=\"middle\" data-axis=\"x\">width 2</text>",
        // 5 pixels left of the box, a line 15 wide with its baseline 12 in
        "<text x=\"84.00\" y=\"424.00\" class=\"extent\" text-anchor=\"middle\" data-axis=\"z\" "
        "transform=\"rotate(-90 84.00 424.00)\">height 2</text>",
        "<text class=\"caption\" x=\"18.00\" y=\"570.00\">side (y-z)</text>",
        "<text class=\"title\" x=\"12.00\" y=\"22.00\" font-size=\"14\">model: 9 points</text>",
        "<text class=\"legend\" x=\"28.00\" y=\"822.00\">origin</text>",
    };
    for (const char* e : expected)
        EXPECT_NE(svg.find(e), std::string::npos) << e;
}

// The preview fuzz target's seed corpus, replayed with its checks on every
// target (with the asserts of the preview's places compiled in where the
// build keeps them); an empty corpus would check nothing.
TEST(PreviewCorpus, SeedsKeepThePreviewsRules)
{
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(KALDOFEN_CORPUS "/preview", error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path().string());
    ASSERT_FALSE(error) << error.message();
    ASSERT_FALSE(files.empty()) << "no seeds in " KALDOFEN_CORPUS "/preview";
    std::sort(files.begin(), files.end());
    TempFile a(""), b("");
    const std::string paths[2] = {a.path, b.path};
    for (const std::string& file : files)
        EXPECT_EQ(check_preview_input(read_file(file), paths), "") << file;
}

} // namespace
