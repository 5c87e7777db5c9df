// SPDX-License-Identifier: MIT
// The fuzz targets' seed corpora, replayed in the ordinary suite on every
// target: each number seed goes through the number target's checks, and
// each run seed becomes a run of the built program with the run target's
// checks. A missing or empty corpus is a failure: it would pass by
// checking nothing.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "number_checks.h"

namespace {

std::vector<std::string> seeds(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path().string());
    EXPECT_FALSE(error) << dir << ": " << error.message();
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Corpus, NumberSeedsPassTheNumberChecks)
{
    std::vector<std::string> files = seeds(KALDOFEN_CORPUS "/number");
    ASSERT_FALSE(files.empty()) << "no seeds in " KALDOFEN_CORPUS "/number";
    // Seeds beyond the extended range end in a fault, whose message goes
    // to the standard error.
    ::testing::internal::CaptureStderr();
    for (const std::string& file : files) {
        std::string bytes = read_file(file);
        EXPECT_EQ(check_number_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << file;
    }
    ::testing::internal::GetCapturedStderr();
}

// A run seed: a word count (the first byte modulo 5), that many words each
// ended by a NUL, then the model file.
struct RunSeed {
    std::vector<std::string> words;
    std::string model;
};

RunSeed parse_run_seed(const std::string& bytes)
{
    RunSeed seed;
    std::size_t at = 1;
    for (int n = static_cast<unsigned char>(bytes[0]) % 5; n > 0 && at <= bytes.size(); --n) {
        std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        seed.words.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (at < bytes.size())
        seed.model = bytes.substr(at);
    return seed;
}

// Whether byte `at` of a file whose header is the first 4 bytes of
// `before` lies in the 12 coordinate bytes of a point record.
bool in_coordinates(const std::string& before, std::size_t at)
{
    if (before.size() < 4)
        return false;
    auto u16 = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(before[i]) |
                                         static_cast<unsigned char>(before[i + 1]) << 8);
    };
    long polygons = u16(0), points = u16(2);
    long pos = static_cast<long>(at) - (4 + 60 * polygons);
    return polygons >= 0 && points >= 0 && pos >= 0 && pos < 24 * points && pos % 24 < 12;
}

TEST(Corpus, RunSeedsKeepTheFileRules)
{
    std::vector<std::string> files = seeds(KALDOFEN_CORPUS "/run");
    ASSERT_FALSE(files.empty()) << "no seeds in " KALDOFEN_CORPUS "/run";
    for (const std::string& file : files) {
        std::string bytes = read_file(file);
        if (bytes.empty())
            continue;   // as the run target: nothing to run
        RunSeed seed = parse_run_seed(bytes);
        TempFile model(seed.model);
        RunResult r = run_on(model, seed.words);
        std::string after = model.contents();
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 255) << file << ": status " << r.status;
        ASSERT_EQ(after.size(), seed.model.size()) << file;
        if (r.status != 0) {
            EXPECT_EQ(after, seed.model) << file << ": changed by a run that ended with " << r.status;
        }
        bool report = seed.words.empty();
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != seed.model[i]) {
                EXPECT_TRUE(!report && in_coordinates(seed.model, i)) << file << ": byte " << i << " changed";
            }
        }
    }
}

} // namespace
