// SPDX-License-Identifier: MIT
#include "run_state.h"

#include <cstdarg>
#include <cstdlib>

RunState RS;

static RunEndHook run_end_hook;

void set_run_end_hook(RunEndHook hook) { run_end_hook = hook; }

static RunPointHook run_point_hook;

void set_run_point_hook(RunPointHook hook) { run_point_hook = hook; }

void run_point(RunPoint point)
{
    if (run_point_hook != nullptr)
        run_point_hook(point);
}

void end_run(int status, std::FILE* to, const char* format, ...)
{
    // With a null stream the format is never read, so a caller may pass a null format as well.
    if (to != nullptr) {
        std::va_list ap;
        va_start(ap, format);
        std::vfprintf(to, format, ap);
        va_end(ap);
    }
    // The hook may leave by throwing, so it runs only after va_end has closed the argument list.
    if (run_end_hook != nullptr)
        run_end_hook(status);
    std::exit(status);
}
