// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The kaldofen authors
//
// Runs of the built program without root's privileges, for the checks
// that root passes through: root opens any file for update, whatever its
// mode says.
#pragma once

// While one lives, the fixture's POSIX runs start the program as the user
// nobody (uid and gid 65534, no supplementary groups) when the tests run
// as root; as any other user they run as that user, as always.
struct UnprivilegedRuns {
    UnprivilegedRuns();
    ~UnprivilegedRuns();
    UnprivilegedRuns(const UnprivilegedRuns&) = delete;
    UnprivilegedRuns& operator=(const UnprivilegedRuns&) = delete;
};

// In the fixture's child, after its streams are set up, with the words it
// would start (argv, the emulator's first if `emulated`): returns at once
// unless an UnprivilegedRuns lives and the process is root. Then it opens
// the program (and an emulator that a path names), drops to nobody and
// starts it through that descriptor (/proc/self/fd/N), so that no
// directory above the build tree has to be open to nobody; it never returns (status 126 if the drop fails, 127 if
// the start does).
void exec_unprivileged_if_asked(char** argv, bool emulated);
