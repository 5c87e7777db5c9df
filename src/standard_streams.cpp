// SPDX-License-Identifier: MIT
#include "standard_streams.h"

#include <cstdio>

#include "console_text.h"
#include "platform.h"
#include "run_state.h"

namespace {

// The stream's error flag stays set after a failed write, so one late check covers the earlier
// texts.
bool standard_output_written() { return !RS.standard_output_lost && !std::ferror(stdout); }

} // namespace

void keep_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (!descriptor_closed(fd))
            continue;
        // Noted before the reopening, since writes to the null device succeed and would leave no
        // error to find.
        if (fd == 1)
            RS.standard_output_lost = true;
        // Nothing can be said: the descriptor that would carry it is closed.
        if (!reopen_on_null_device(fd))
            end_run(1, nullptr, nullptr);
    }
}

std::FILE* stream_apart_from_model(StreamIs out, StreamIs err)
{
    if (out == StreamIs::another_file)
        return stdout;
    return err == StreamIs::another_file ? stderr : nullptr;
}

void refuse_standard_streams_on_model(StreamIs out, StreamIs err)
{
    if (out != StreamIs::another_file)
        end_run(1, err == StreamIs::another_file ? stderr : nullptr, text::cant_write_stdout);
    // Past the first check stdout is known to be another file, so this message needs no fallback.
    if (err != StreamIs::another_file)
        end_run(1, stdout, text::cant_write_stderr);
}

void unbuffer_standard_output()
{
    static bool done;   // once a process: a harness makes many runs in one
    // setvbuf is only valid before other operations on the stream, so later runs must not repeat
    // it.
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
