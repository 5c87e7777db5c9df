// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The kaldofen authors
//
// The test program's entry point. GoogleTest counts a skipped test as
// passed, and so does CTest; in CI (the environment variable CI set and
// not empty) a skip means a check that did not run where it must, so
// every skipped test is turned into a failed one.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// A failure added at the end of a skipped test, at the place of its
// GTEST_SKIP. Listeners hear of a test's end in the reverse order of
// their appending, so this one, appended after GoogleTest's printer,
// hears first: the test is still the current one and takes the failure,
// and the printer reports it as failed, not skipped (which is also what
// CTest's skip pattern for discovered tests looks for).
class SkipFails : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* result = info.result();
        if (result == nullptr || !result->Skipped())
            return;
        std::string file = "(unknown file)";
        int line = 0;
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped()) {
                file = part.file_name() != nullptr ? part.file_name() : file;
                line = part.line_number();
                break;
            }
        }
        ADD_FAILURE_AT(file.c_str(), line) << "skipped, and CI is set: in CI every test must run";
    }
};

bool in_ci()
{
    const char* v = std::getenv("CI");
    return v != nullptr && *v != '\0';
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (in_ci()) {
        // The listener list owns it from here.
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipFails);
    }
    return RUN_ALL_TESTS();
}
