// SPDX-License-Identifier: MIT
// The one run state of kaldofen, shared by run control and the model file
// code, and the one way a run ends early.
#pragma once

#include <cstdint>
#include <cstdio>

#include "axis_summary.h"

// The record of a run: created at start, never freed, read and written
// directly by every phase. Every field is zero (no stream) until it is
// set, and RunState{} is a run that has not begun.
//
// The bounds are those of the model file as it was opened. A bound may
// hold a signaling NaN's bits (the one point of a file of one point), and
// on x87 a float passed by value goes through a register that quiets it:
// the bounds are passed by reference or as bits, never by value.
struct RunState {
    std::FILE* FH;          // the open model file, from init until main closes it
    int argc;               // as the process received them
    char** argv;
    std::int16_t polycount; // from the file header
    std::int16_t pointcount;
    float Xmin, Ymin, Zmin; // set by get_dimensions
    float Xmax, Ymax, Zmax;
    float xScale, yScale, zScale; // 1 at the start of init, then set by the arguments
    // Set by get_dimensions with the bounds; the rescale takes from them
    // whether it can write as it goes or must first find any fault.
    AxisSummary xSummary, ySummary, zSummary;
    bool writing_started;        // the first byte of the file may have changed
    bool standard_output_lost;   // the standard output was closed at start
};

extern RunState RS;

// A run given the file name alone reports and never writes; any word after
// the name makes it a rescale.
inline bool report_run() { return RS.argc == 2; }

// Ends the run at once: prints the message (a printf format and its
// arguments) on the stream `to`, unless `to` is null, and exits with
// `status` (-1 shows as 255 in the shell). Everything printed before is
// already out, because standard output is unbuffered.
[[noreturn]] void end_run(int status, std::FILE* to, const char* format, ...);

// A seam for the tests and the fuzzer, which make whole runs in-process:
// when set, end_run calls it with the status after printing the message,
// and the hook ends the run by throwing. A hook that returns changes
// nothing: the process exits.
using RunEndHook = void (*)(int status);
void set_run_end_hook(RunEndHook hook);

// A second seam for the tests: when set, the model file code calls it at
// these points of a run, so that a test can make something happen there
// (raise a signal, say) at exactly that moment.
enum class RunPoint {
    chunk_read,      // a chunk of the point block was read, in any pass
    chunk_written,   // a chunk was written back and flushed
};
using RunPointHook = void (*)(RunPoint point);
void set_run_point_hook(RunPointHook hook);
void run_point(RunPoint point);
