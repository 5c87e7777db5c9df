// SPDX-License-Identifier: MIT
// Black-box runs with a standard stream closed, refusing writes, or opened
// on the model file itself. The program's texts must never go into the
// model file, and a report whose output is lost is no success.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

const std::string lost_output = "can't write standard output\n";
const std::string lost_error = "\ncan't write standard error\n";

const std::string original = model_bytes(1, {point(1, 5, -2), point(-3, 2, 7)});
// the same file after SX=2, worked out by hand
const std::string doubled_x = model_bytes(1, {point(2, 5, -2), point(-6, 2, 7)});

const std::string head = expected_banner + std::string("\n2 Points found");
const std::string report_out = head +
                               "\n"
                               "\n\t        -3.0000000000 <= x <=          1.0000000000"
                               "\n\t         2.0000000000 <= y <=          5.0000000000"
                               "\n\t        -2.0000000000 <= z <=          7.0000000000"
                               "\n";
const std::string rescale_out = head + "\n";
const std::string rejected_out = std::string("\nunsupported Argument: 'SQ=2'") + expected_usage;
const std::string none = "";
const std::string domain = "Floating point error: Domain.\n";

struct StreamCase {
    const char* name;
    std::vector<std::string> words;
    Streams streams;
    int status;
    const std::string* file;   // the file's bytes after the run
    // What reached the test's own standard output and error; null where the
    // case takes that stream away from the test, so nothing can be seen.
    const std::string* out;
    const std::string* err;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class ClosedOrFull : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ClosedOrFull, FileAndStreamsAsTheCaseSays)
{
    const StreamCase& c = GetParam();
    TempFile f(original);
    RunResult r = run_on(f, c.words, c.streams);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(f.contents(), *c.file);
    if (c.out != nullptr) {
        EXPECT_EQ(r.out, *c.out);
    }
    if (c.err != nullptr) {
        EXPECT_EQ(r.err, *c.err);
    }
}

const std::vector<std::string> report{};
const std::vector<std::string> rescale{"SX=2"};
const std::vector<std::string> rejected{"SQ=2"};
const std::vector<std::string> fault{"SX=+NAN"};

std::vector<StreamCase> cases()
{
    std::vector<StreamCase> all{
        // the reference: all three open
        StreamCase{"report_all_open", report, Streams::all_open, 0, &original, &report_out, &none},
        StreamCase{"rescale_all_open", rescale, Streams::all_open, 0, &doubled_x, &rescale_out, &none},
        StreamCase{"rejected_all_open", rejected, Streams::all_open, 255, &original, &rejected_out, &none},
        StreamCase{"fault_all_open", fault, Streams::all_open, 1, &original, &none, &domain},
        StreamCase{"report_stdin_closed", report, Streams::stdin_closed, 0, &original, &report_out, &none},
        StreamCase{"rescale_stdin_closed", rescale, Streams::stdin_closed, 0, &doubled_x, &rescale_out, &none},
        StreamCase{"rejected_stdin_closed", rejected, Streams::stdin_closed, 255, &original, &rejected_out,
                   &none},
        StreamCase{"fault_stdin_closed", fault, Streams::stdin_closed, 1, &original, &none, &domain},
        // a closed standard output loses the report: status 1; a rescale
        // whose banner was lost is refused before the file changes
        StreamCase{"report_stdout_closed", report, Streams::stdout_closed, 1, &original, nullptr, &lost_output},
        StreamCase{"rescale_stdout_closed", rescale, Streams::stdout_closed, 1, &original, nullptr,
                   &lost_output},
        StreamCase{"rejected_stdout_closed", rejected, Streams::stdout_closed, 255, &original, nullptr, &none},
        StreamCase{"fault_stdout_closed", fault, Streams::stdout_closed, 1, &original, nullptr, &domain},
        // with the standard error closed, all that shows is that nothing
        // went into the model file and the rest went out as usual
        StreamCase{"report_stderr_closed", report, Streams::stderr_closed, 0, &original, &report_out, nullptr},
        StreamCase{"rescale_stderr_closed", rescale, Streams::stderr_closed, 0, &doubled_x, &rescale_out,
                   nullptr},
        StreamCase{"rejected_stderr_closed", rejected, Streams::stderr_closed, 255, &original, &rejected_out,
                   nullptr},
        StreamCase{"fault_stderr_closed", fault, Streams::stderr_closed, 1, &original, &none, nullptr},
        // a standard stream on the model file: refused before anything is
        // printed or read, and said on the other stream
        StreamCase{"report_stdout_is_model", report, Streams::stdout_is_model, 1, &original, nullptr,
                   &lost_output},
        StreamCase{"rescale_stdout_is_model", rescale, Streams::stdout_is_model, 1, &original, nullptr,
                   &lost_output},
        StreamCase{"rejected_stdout_is_model", rejected, Streams::stdout_is_model, 1, &original, nullptr,
                   &lost_output},
        StreamCase{"fault_stdout_is_model", fault, Streams::stdout_is_model, 1, &original, nullptr,
                   &lost_output},
        StreamCase{"report_stderr_is_model", report, Streams::stderr_is_model, 1, &original, &lost_error, nullptr},
        StreamCase{"rescale_stderr_is_model", rescale, Streams::stderr_is_model, 1, &original, &lost_error, nullptr},
        StreamCase{"fault_stderr_is_model", fault, Streams::stderr_is_model, 1, &original, &lost_error, nullptr},
    };
#ifndef _WIN32
    // a device that refuses every write (Windows has none)
    all.push_back(
        StreamCase{"report_stdout_full", report, Streams::stdout_full, 1, &original, nullptr, &lost_output});
    all.push_back(
        StreamCase{"rescale_stdout_full", rescale, Streams::stdout_full, 1, &original, nullptr, &lost_output});
#endif
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedOrFull, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
