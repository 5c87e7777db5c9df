// SPDX-License-Identifier: MIT
#include "process_state.h"

#include "platform.h"

#ifndef _WIN32
#include <csignal>
#include <pthread.h>

// Construction snapshots the calling thread's signal mask and the signal dispositions; destruction
// puts them back, then releases console interrupts.
ProcessState::ProcessState()
{
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
    for (int sig = 1; sig < NSIG; ++sig)
        saved_[sig] = sigaction(sig, nullptr, &actions_[sig]) == 0;
}

ProcessState::~ProcessState()
{
    // Signals whose query failed have no saved action; SIGKILL and SIGSTOP refuse a new one.
    for (int sig = 1; sig < NSIG; ++sig)
        if (saved_[sig] && sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &actions_[sig], nullptr);
    // Unblocking can deliver a pending signal at once, so the old dispositions must already be
    // back.
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    release_console_interrupts();
}

#else

ProcessState::ProcessState() {}

ProcessState::~ProcessState() { release_console_interrupts(); }

#endif
