// SPDX-License-Identifier: MIT
// Every call on the model file failed in turn, in-process, on every
// platform: whole runs with the Nth call refused. Each such run must end
// with status 1 after a prefix of the normal output and the message of
// the failed call: can't open for the open, can't write for a write, a
// flush, the wait for the disk or the close, and for any call after the
// first write; can't read for the rest. A run refused before its first write leaves the file as
// it was.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "in_process.h"
#include "model_file/file.h"

namespace {

std::vector<std::string> calls;   // the calls made so far in this run
std::size_t fail_at;              // the call to refuse, from 1; 0 for none

bool record_and_fail(const char* call)
{
    calls.push_back(call);
    return calls.size() == fail_at;
}

struct InProcessRun {
    int status;
    std::string out, err, file;
};

InProcessRun run_in_process(const TempFile& f, const std::vector<std::string>& words, std::size_t fail)
{
    std::vector<std::string> storage{"kaldofen", f.path};
    storage.insert(storage.end(), words.begin(), words.end());
    Words run_words(storage);
    calls.clear();
    fail_at = fail;
    InProcessRun r;
    {
        InProcess in_process;
        set_file_call_hook(record_and_fail);
        Captured c = capture_run([&] { return whole_run(run_words); });
        set_file_call_hook(nullptr);
        r.status = c.status;
        r.out = c.out;
        r.err = c.err;
    }   // the run's stream, and with it its lock, is closed here
    r.file = f.contents();
    return r;
}

std::string message_for(const std::string& call, bool after_first_write, const std::string& path)
{
    std::string kind = "can't read";
    if (call == "fopen")
        kind = "can't open";
    if (call == "fwrite" || call == "fflush" || call == "sync" || call == "fclose" || after_first_write)
        kind = "can't write";
    return "\n" + kind + " file '" + path + "'\n";
}

struct CallCase {
    const char* name;
    std::string file;
    std::vector<std::string> words;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class EveryFileCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(EveryFileCall, RefusedWithItsOwnMessage)
{
    const CallCase& c = GetParam();
    TempFile f(c.file);
    InProcessRun ref = run_in_process(f, c.words, 0);
    const std::vector<std::string> ref_calls = calls;
    std::size_t first_write = ref_calls.size() + 1;
    for (std::size_t i = 0; i < ref_calls.size(); ++i)
        if (ref_calls[i] == "fwrite") {
            first_write = i + 1;
            break;
        }
    ASSERT_FALSE(ref_calls.empty());
    for (std::size_t n = 1; n <= ref_calls.size(); ++n) {
        write_file(f.path, c.file);
        InProcessRun r = run_in_process(f, c.words, n);
        const std::string what = ref_calls[n - 1] + " #" + std::to_string(n);
        const std::string message = message_for(ref_calls[n - 1], n > first_write, f.path);
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, "") << what;
        ASSERT_GE(r.out.size(), message.size()) << what;
        EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message) << what;
        EXPECT_EQ(r.out.substr(0, r.out.size() - message.size()), ref.out.substr(0, r.out.size() - message.size()))
            << what << ": not a prefix of the run's own output";
        if (n <= first_write) {
            EXPECT_EQ(r.file, c.file) << what << ": changed before the first write";
        }
        EXPECT_EQ(r.file.size(), c.file.size()) << what;
    }
}

constexpr float inf = std::numeric_limits<float>::infinity();

// A row of n points whose last x is last_x.
std::vector<PointBits> points(int n, float last_x)
{
    std::vector<PointBits> v = row_of_points(n);
    v.back().x = bits_of(last_x);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EveryFileCall,
    ::testing::Values(
        // a report, and a rescale in one pass that writes as it goes, over
        // three chunks of the point block
        CallCase{"report", model_bytes(2, points(three_chunks, 7.0f), 5), {}},
        CallCase{"rescale_one_pass", model_bytes(2, points(three_chunks, 7.0f), 5), {"SA=2"}},
        // an infinity met by a factor 0: the pass that writes nothing finds
        // the fault in the last chunk, "Domain"
        CallCase{"fault_finding_pass", model_bytes(2, points(three_chunks, inf), 5), {"SX=0"}},
        // a quiet NaN in a file of one point: the pass that writes nothing
        // finds no fault, then the checked pass writes
        CallCase{"one_point_checked_passes",
                 model_bytes(1, {PointBits{0x7fc00000u, bits_of(2.0f), bits_of(-1.0f)}}, 5),
                 {"SX=2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reference runs themselves, worked out by hand: what the table's
// runs do when no call fails.
TEST(EveryFileCallReference, RunsAsExpectedWithoutAFault)
{
    TempFile f(model_bytes(2, points(three_chunks, inf), 5));
    InProcessRun fault = run_in_process(f, {"SX=0"}, 0);
    EXPECT_EQ(fault.status, 1);
    EXPECT_EQ(fault.err, "Floating point error: Domain.\n");

    TempFile one(model_bytes(1, {PointBits{0x7fc00000u, bits_of(2.0f), bits_of(-1.0f)}}, 5));
    InProcessRun checked = run_in_process(one, {"SX=2"}, 0);
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.file, model_bytes(1, {PointBits{0x7fc00000u, bits_of(2.0f), bits_of(-1.0f)}}, 5));
    EXPECT_EQ(calls, (std::vector<std::string>{"fopen", "setvbuf", "fstat", "lock", "stat", "fseek", "ftell", "fseek",
                                               "fread", "fseek", "fread", "fseek", "fread", "fseek", "fread",
                                               "fseek", "fwrite", "fflush", "sync", "fclose"}));
}

} // namespace
