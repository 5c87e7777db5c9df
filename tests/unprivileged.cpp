// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: The kaldofen authors

#include "unprivileged.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

namespace {

bool unprivileged = false;

} // namespace

UnprivilegedRuns::UnprivilegedRuns() { unprivileged = true; }

UnprivilegedRuns::~UnprivilegedRuns() { unprivileged = false; }

#ifndef _WIN32

void exec_unprivileged_if_asked(char** argv, bool emulated)
{
    if (!unprivileged || geteuid() != 0)
        return;
    // Opened while still root, and left open across the exec: an emulator
    // opens the program by this descriptor's name after it has started.
    int fd = open(KALDOFEN_BINARY, O_RDONLY);
    if (fd < 0)
        _exit(126);
    static char path[32];
    if (std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd) >= static_cast<int>(sizeof path))
        _exit(126);
    // The emulator too, where a path names it (the WASI build's script in
    // the build tree), for the same reason: the tree may lie in a folder
    // that only its owner may enter.
    static char emulator[32];
    if (emulated && std::strchr(argv[0], '/') != nullptr) {
        int emulator_fd = open(argv[0], O_RDONLY);
        if (emulator_fd < 0 ||
            std::snprintf(emulator, sizeof emulator, "/proc/self/fd/%d", emulator_fd) >=
                static_cast<int>(sizeof emulator))
            _exit(126);
        argv[0] = emulator;
    }
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    // Groups first: once the user is nobody, nothing else may be changed.
    if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0)
        _exit(126);
    if (emulated) {
        // The program's word follows the emulator's own (qemu's -0 takes
        // the name it is started under, which is not it).
        for (char** w = argv + 1; *w != nullptr; ++w) {
            if (std::strcmp(*w, "-0") == 0 && w[1] != nullptr) {
                ++w;
                continue;
            }
            if (std::strcmp(*w, KALDOFEN_BINARY) == 0) {
                *w = path;
                break;
            }
        }
        execvp(argv[0], argv);
    } else {
        execv(path, argv);
    }
    _exit(127);
}

#else

void exec_unprivileged_if_asked(char**, bool) {}

#endif
