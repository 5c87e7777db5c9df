// SPDX-License-Identifier: MIT
// In-process runs of kaldofen's phases: the end of a run becomes an
// exception that carries the status, so a test can go on after it.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "process_state.h"
#include "run_state.h"

struct RunEnded {
    int status;
};

// Installs the throwing hook for the life of the object and resets the
// run state, closing a model file a test run may have left open; puts
// the process's signal state back as it found it.
struct InProcess {
    InProcess();
    ~InProcess();
    InProcess(const InProcess&) = delete;
    InProcess& operator=(const InProcess&) = delete;

private:
    ProcessState saved_;
};

// Calls f and returns the status it ended the run with, or 1000 when it
// returned normally; captures the standard output and error meanwhile.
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
