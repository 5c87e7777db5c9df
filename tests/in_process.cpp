// SPDX-License-Identifier: MIT
#include "in_process.h"

// Turns run ends into exceptions while an InProcess lives.
static void throwing_hook(int status) { throw RunEnded{status}; }

static void reset_run_state()
{
    if (RS.FH != nullptr)
        std::fclose(RS.FH);
    RS = RunState{};
}

InProcess::InProcess()
{
    reset_run_state();
    set_run_end_hook(throwing_hook);
}

InProcess::~InProcess()
{
    set_run_end_hook(nullptr);
    // saved_ is destroyed after this body, so its restoring comes last.
    reset_run_state();
}
