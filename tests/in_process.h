// SPDX-License-Identifier: MIT
// In-process runs of kaldofen's phases under GoogleTest, with what they
// print captured.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "harness.h"
#include "run_state.h"

// Calls f and returns the status it ended the run with: what f returns,
// when it returns a status (a whole run), or 1000 when f returns nothing
// and the run did not end; captures the standard output and error
// meanwhile.
struct Captured {
    int status;
    std::string out;
    std::string err;
};

template <typename F> Captured capture_run(F f)
{
    Captured c{1000, "", ""};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    try {
        if constexpr (std::is_same_v<decltype(f()), int>)
            c.status = f();
        else
            f();
    } catch (const RunEnded& e) {
        c.status = e.status;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    c.err = ::testing::internal::GetCapturedStderr();
    c.out = ::testing::internal::GetCapturedStdout();
    return c;
}
