// SPDX-License-Identifier: MIT
// What a run does to its process beyond the run state: the signal mask
// and dispositions (POSIX) or the console handler (Windows). A harness
// that makes many runs in one process puts them back after each, so that
// no run, nor a child forked later, inherits what an earlier one held.
#pragma once

#ifndef _WIN32
#include <csignal>
#endif

class ProcessState {
public:
    ProcessState();    // saves the process's signal state
    ~ProcessState();   // puts it back, and removes a run's console handler
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

private:
#ifndef _WIN32
    sigset_t mask_;
    struct sigaction actions_[NSIG];
    bool saved_[NSIG];
#endif
};
