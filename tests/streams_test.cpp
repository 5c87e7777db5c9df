// Black-box runs with a standard stream closed or refusing writes. The
// model file must never land on a standard descriptor (the program's texts
// would go into it), and a report whose output is lost is no success.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

const std::string lost_output = "can't write standard output\n";

const std::string original = model_bytes(1, {point(1, 5, -2), point(-3, 2, 7)});
// the same file after SX=2, worked out by hand
const std::string doubled_x = model_bytes(1, {point(2, 5, -2), point(-6, 2, 7)});

struct StreamCase {
    const char* name;
    std::vector<std::string> words;
    Streams streams;
    int status;
    const std::string* file;   // the file's bytes after the run
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class ClosedOrFull : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ClosedOrFull, FileAsWithAllStreamsOpen)
{
    const StreamCase& c = GetParam();
    TempFile f(original);
    RunResult r = run_on(f, c.words, c.streams);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(f.contents(), *c.file);
    bool output_lost = c.streams == Streams::stdout_closed || c.streams == Streams::stdout_full;
    if (output_lost && (c.words.empty() || c.words[0] == "SX=2")) {
        EXPECT_EQ(r.err, lost_output);
    }
    if (c.streams == Streams::stderr_closed) {
        EXPECT_EQ(r.err, "");
    }
}

const std::vector<std::string> report{};
const std::vector<std::string> rescale{"SX=2"};
const std::vector<std::string> rejected{"SQ=2"};
const std::vector<std::string> fault{"SX=+NAN"};

const std::vector<StreamCase> cases{
        // the reference: all three open
        StreamCase{"report_all_open", report, Streams::all_open, 0, &original},
        StreamCase{"rescale_all_open", rescale, Streams::all_open, 0, &doubled_x},
        StreamCase{"rejected_all_open", rejected, Streams::all_open, 255, &original},
        StreamCase{"fault_all_open", fault, Streams::all_open, 1, &original},
        StreamCase{"report_stdin_closed", report, Streams::stdin_closed, 0, &original},
        StreamCase{"rescale_stdin_closed", rescale, Streams::stdin_closed, 0, &doubled_x},
        StreamCase{"rejected_stdin_closed", rejected, Streams::stdin_closed, 255, &original},
        StreamCase{"fault_stdin_closed", fault, Streams::stdin_closed, 1, &original},
        // a closed standard output loses the report: status 1; a rescale
        // whose banner was lost is refused before the file changes
        StreamCase{"report_stdout_closed", report, Streams::stdout_closed, 1, &original},
        StreamCase{"rescale_stdout_closed", rescale, Streams::stdout_closed, 1, &original},
        StreamCase{"rejected_stdout_closed", rejected, Streams::stdout_closed, 255, &original},
        StreamCase{"fault_stdout_closed", fault, Streams::stdout_closed, 1, &original},
        StreamCase{"report_stderr_closed", report, Streams::stderr_closed, 0, &original},
        StreamCase{"rescale_stderr_closed", rescale, Streams::stderr_closed, 0, &doubled_x},
        StreamCase{"rejected_stderr_closed", rejected, Streams::stderr_closed, 255, &original},
        StreamCase{"fault_stderr_closed", fault, Streams::stderr_closed, 1, &original},
        StreamCase{"report_stdout_full", report, Streams::stdout_full, 1, &original},
        StreamCase{"rescale_stdout_full", rescale, Streams::stdout_full, 1, &original}};

// Closed and full standard streams are set up on POSIX systems only: on
// Windows the cases with all three open are the ones there are.
std::vector<StreamCase> cases_here()
{
    std::vector<StreamCase> here;
    for (const StreamCase& c : cases)
#ifdef _WIN32
        if (c.streams == Streams::all_open)
#endif
            here.push_back(c);
    return here;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedOrFull, ::testing::ValuesIn(cases_here()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
