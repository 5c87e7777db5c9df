// SPDX-License-Identifier: MIT
// Every call on the model file failed in turn, in-process, on every
// platform: whole runs with the Nth call refused. Each such run must end
// with status 1 after a prefix of the normal output and the message of
// the failed call: can't open for the open, can't write for a write, a
// flush, the wait for the disk or the close, and for any call after the
// first write; can't read for the rest. A run refused before its first write leaves the file as
// it was.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "fixture.h"
#include "harness.h"
#include "in_process.h"
#include "model_file/file.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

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
        EXPECT_EQ(r.status, 1) << what;
        // A look-up of identity that fails: the run ends before it says
        // anything on a stream it can't tell from the model. The captured
        // streams are files: with the model's own identity unknown, neither
        // is known to be another file, and nothing is said at all.
        const std::string& call = ref_calls[n - 1];
        if (call == "fstat" || call == "fstat stdout" || call == "fstat stderr") {
            EXPECT_EQ(r.out, call == "fstat stderr" ? "\ncan't write standard error\n" : "") << what;
            EXPECT_EQ(r.err, call == "fstat stdout" ? "can't write standard output\n" : "") << what;
            EXPECT_EQ(r.file, c.file) << what;
            continue;
        }
        const std::string message = message_for(ref_calls[n - 1], n > first_write, f.path);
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
    EXPECT_EQ(calls, (std::vector<std::string>{"fopen", "fstat", "fstat stdout", "fstat stderr", "setvbuf", "lock", "stat", "fseek", "ftell", "fseek",
                                               "fread", "fseek", "fread", "fseek", "fread", "fseek", "fread",
                                               "fseek", "fwrite", "fflush", "sync", "fclose"}));
}

// ---- a standard stream on the model, and a look-up that fails -------------

const char* failing_look_up;

bool fail_look_up(const char* call) { return std::strcmp(call, failing_look_up) == 0; }

// Puts the file at path on descriptor fd for the life of the object, as a
// shell's 1<>f does, and the descriptor back afterwards.
class OnDescriptor {
public:
    OnDescriptor(const std::string& path, int fd) : fd_(fd), saved_(dup(fd))
    {
        int file = open(path.c_str(), O_RDWR | O_BINARY);
        ok_ = saved_ >= 0 && file >= 0 && dup2(file, fd) != -1;   // 0 on Windows, fd on POSIX
        if (file >= 0)
            close(file);
    }
    ~OnDescriptor()
    {
        if (saved_ >= 0) {
            dup2(saved_, fd_);
            close(saved_);
        }
    }
    bool ok() const { return ok_; }

private:
    int fd_, saved_;
    bool ok_;
};

// The standard output or error is the model file itself, and the open
// fails (its message must not go into the file the stream has open), or
// the look-up of the model's identity, the standard output's or the
// standard error's fails: whatever the run cannot tell apart from the model, it writes
// nothing into, and it never ends with 0. The other stream goes to a file
// of the test's own, so that whatever is said there stays out of the way.
TEST(LookUpFails, NothingGoesIntoAModelOnAStandardStream)
{
    const std::string original = model_bytes(1, {point(1, 5, -2), point(-3, 2, 7)});
    for (int stream : {1, 2})
        for (const char* call : {"fopen", "fstat", "fstat stdout", "fstat stderr"})
            for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"SX=2"}}) {
                TempFile model(original), other("");
                std::vector<std::string> storage{"kaldofen", model.path};
                storage.insert(storage.end(), words.begin(), words.end());
                Words run_words(storage);
                failing_look_up = call;
                int status = -1;
                bool redirected;
                {
                    // Nothing the test says may go out while the streams
                    // are the model's: it would be in the file.
                    OnDescriptor on_model(model.path, stream), on_other(other.path, 3 - stream);
                    redirected = on_model.ok() && on_other.ok();
                    if (redirected) {
                        InProcess in_process;
                        set_file_call_hook(fail_look_up);
                        status = whole_run(run_words);
                        set_file_call_hook(nullptr);
                    }
                }
                ASSERT_TRUE(redirected) << "can't put the files on the standard descriptors";
                const std::string what = std::string(call) + " failing, fd " + std::to_string(stream) +
                                         " on the model, " + (words.empty() ? "report" : "rescale");
                EXPECT_EQ(status, 1) << what;
                EXPECT_EQ(model.contents(), original) << what;
            }
}

} // namespace
