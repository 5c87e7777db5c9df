// SPDX-License-Identifier: MIT
#include "standard_streams.h"

#include <cstdio>

#include "console_text.h"
#include "run_state.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const char null_device[] = "NUL";

bool is_closed(int fd) { return _get_osfhandle(fd) == -1; }

// The lowest free descriptor is taken, so going 0, 1, 2 in order puts each
// on its own number; dup2 covers a C runtime that thinks otherwise.
bool reopen_on_null(int fd)
{
    int n = _open(null_device, _O_RDWR | _O_BINARY);
    if (n < 0)
        return false;
    if (n != fd) {
        int ok = _dup2(n, fd);
        _close(n);
        return ok == 0;
    }
    return true;
}
#else
const char null_device[] = "/dev/null";

bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

bool reopen_on_null(int fd)
{
    int n = open(null_device, O_RDWR);
    if (n < 0)
        return false;
    if (n != fd) {
        int ok = dup2(n, fd);
        close(n);
        return ok == fd;
    }
    return true;
}
#endif

bool standard_output_written() { return !RS.standard_output_lost && !std::ferror(stdout); }

} // namespace

void keep_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (!is_closed(fd))
            continue;
        if (fd == 1)
            RS.standard_output_lost = true;
        // Nothing can be said: the descriptor that would carry it is closed.
        if (!reopen_on_null(fd))
            end_run(1, nullptr, nullptr);
    }
}

void refuse_standard_streams_on_model(bool out_is_model, bool err_is_model)
{
    if (err_is_model)
        end_run(1, nullptr, nullptr);
    if (out_is_model)
        end_run(1, stderr, text::cant_write_stdout);
}


void unbuffer_standard_output()
{
    static bool done;   // once a process: a harness makes many runs in one
    if (done)
        return;
    if (std::setvbuf(stdout, nullptr, _IONBF, 0) != 0)
        end_run(1, stderr, text::cant_write_stdout);
    done = true;
}

void require_standard_output()
{
    if (!standard_output_written())
        end_run(1, stderr, text::cant_write_stdout);
}
