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
#include "run_checks.h"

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
        EXPECT_EQ(check_run(seed.words, seed.model, r.status, model.contents()), "") << file;
    }
}

} // namespace
