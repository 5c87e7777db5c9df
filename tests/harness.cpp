// SPDX-License-Identifier: MIT
#include "harness.h"

#include <cstdio>

#include "run_state.h"

// Resets the run state before and after a run, closing an open stream before its pointer is
// overwritten.
static void reset_run_state()
{
    if (RS.FH != nullptr)
        std::fclose(RS.FH);
    RS = RunState{};
}

InProcess::InProcess()
{
    reset_run_state();
    set_run_end_hook(throw_run_ended);
}

InProcess::~InProcess()
{
    set_run_end_hook(nullptr);
    reset_run_state();
}
