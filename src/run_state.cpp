#include "run_state.h"

#include <cstdarg>
#include <cstdlib>

RunState RS;

static RunEndHook run_end_hook;

void set_run_end_hook(RunEndHook hook) { run_end_hook = hook; }

void end_run(int status, std::FILE* to, const char* format, ...)
{
    if (to != nullptr) {
        std::va_list ap;
        va_start(ap, format);
        std::vfprintf(to, format, ap);
        va_end(ap);
    }
    if (run_end_hook != nullptr)
        run_end_hook(status);
    std::exit(status);
}
