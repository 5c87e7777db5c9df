// SPDX-License-Identifier: MIT
#include "standard_streams.h"

#include <cstdio>

#include "console_text.h"
#include "platform.h"
#include "run_state.h"

namespace {

bool standard_output_written() { return !RS.standard_output_lost && !std::ferror(stdout); }

} // namespace

void keep_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (!descriptor_closed(fd))
            continue;
        if (fd == 1)
            RS.standard_output_lost = true;
        // Nothing can be said: the descriptor that would carry it is closed.
        if (!reopen_on_null_device(fd))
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
