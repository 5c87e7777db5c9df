// SPDX-License-Identifier: MIT
// kaldofen: resizes the 3D object in a binary model file, in place and
// axis by axis, or reports its point count and bounding box.

#include "KALDOFEN.h"

#include <cstdio>
#include <iterator>

#include "console_text.h"
#include "fp_check.h"
#include "model_file/bounds_report.h"
#include "model_file/bounds_scan.h"
#include "model_file/file.h"
#include "model_file/rescale.h"
#include "number_scan.h"
#include "platform.h"
#include "run_state.h"
#include "standard_streams.h"

void usage()
{
    std::printf(text::usage[0], text::program_name);
    std::fputs(text::usage[1], stdout);
    std::printf(text::usage[2], text::version);
    for (std::size_t i = 3; i < std::size(text::usage); ++i)
        std::fputs(text::usage[i], stdout);   // none of these has a conversion
}

namespace {

// A factor never becomes a NaN: it would overwrite every coordinate on its
// axis with NaN. A scale or bound by +NAN or -NAN, or a bound over a NaN
// extent, is an invalid operation.
void set_factor(float* factor, float value)
{
    if (fp_is_nan(fp_bits(value)))
        fp_fault(text::fp_domain);
    *factor = value;
}

void scale(float* factor, float f) { set_factor(factor, fp_mul(*factor, f)); }

// The extent is formed first, then the width divided by it, both in
// extended precision; the quotient is rounded once when it is stored.
void bound(float* factor, float f, const float& lo, const float& hi)
{
    Extended width = extended_from_bits(fp_bits(f));
    set_factor(factor, fp_to_single(fp_quotient(width, fp_extent(hi, lo))));
}

// Applies one well-formed word; returns false when its letters are not
// those of a scale or bound argument on an axis. A word with another
// operation letter is reported too: ignoring it would turn a typo into a
// silent no-op reported as success.
bool apply_word(const ArgWord& w)
{
    bool all = w.axis == 'A' || w.axis == 'a';
    bool x = all || w.axis == 'X' || w.axis == 'x';
    bool y = all || w.axis == 'Y' || w.axis == 'y';
    bool z = all || w.axis == 'Z' || w.axis == 'z';
    if (!x && !y && !z)
        return false;
    if (w.operation == 'S' || w.operation == 's') {
        if (x)
            scale(&RS.xScale, w.value);
        if (y)
            scale(&RS.yScale, w.value);
        if (z)
            scale(&RS.zScale, w.value);
        return true;
    }
    if (w.operation == 'B' || w.operation == 'b') {
        if (x)
            bound(&RS.xScale, w.value, RS.Xmin, RS.Xmax);
        if (y)
            bound(&RS.yScale, w.value, RS.Ymin, RS.Ymax);
        if (z)
            bound(&RS.zScale, w.value, RS.Zmin, RS.Zmax);
        return true;
    }
    return false;
}

} // namespace

void read_arguments()
{
    int rejected = 0;
    for (int i = 2; i < RS.argc; ++i) {
        ArgWord w;
        if (scan_argument(RS.argv[i], &w) < 3 || !apply_word(w)) {
            std::printf(text::unsupported_argument, RS.argv[i]);
            ++rejected;
        }
    }
    if (rejected != 0) {
        usage();
        end_run(-1, nullptr, nullptr);
    }
}

void init()
{
    RS.xScale = RS.yScale = RS.zScale = 1.0f;
    if (RS.argc < 2) {
        usage();
        end_run(-1, nullptr, nullptr);
    }
    open_model();
    get_dimensions();   // before any argument: bounds are the file's as opened
    read_arguments();
}

void remap()
{
    std::printf(text::banner, text::program_name, text::version);
    std::printf(text::points_found, RS.pointcount);
    if (report_run()) {
        print_bounds();
        return;
    }
    // A rescale whose banner and point count were lost is refused before
    // the file changes: a status 1 then always means the file is as it was.
    require_standard_output();
    rescale_points();
}

// The closing line feed. A report's output is the whole job of its run, so
// losing any of it is a failure. A rescale's file is rewritten and closed
// by now: a status 1 here would invite a second run that scales twice.
void end_output()
{
    std::fputs(text::final_line_feed, stdout);
    if (report_run())
        require_standard_output();
}

int kaldofen_run(int argc, char** argv)
{
    fp_policy_in_force();
    ignore_file_size_signal();
    keep_standard_descriptors();   // before the model file takes a descriptor
    unbuffer_standard_output();
    RS.argc = argc;
    RS.argv = argv;
    init();
    remap();
    close_model();
    end_output();
    return 0;
}

int main(int argc, char** argv)
{
    take_console_interrupts();
    take_command_line(&argc, &argv);
    return kaldofen_run(argc, argv);
}
