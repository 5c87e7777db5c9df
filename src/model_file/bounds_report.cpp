// SPDX-License-Identifier: MIT
#include "model_file/bounds_report.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "console_text.h"
#include "fp_check.h"
#include "run_state.h"

// Turns a bound's raw bits into text and prints the six bounds in RS, one axis to a line.
// Infinities and NaNs are told apart on the integer bits and spelled here, since C libraries
// differ in how printf writes them. get_dimensions must have filled RS before print_bounds reads
// it.
void format_bound(char* out, std::size_t size, std::uint32_t bits)
{
    assert(size >= bound_text_size);
    const bool negative = (bits & fp_sign_bit) != 0;
    int n;
    // With the sign masked off, 0x7f800000 is an infinity and anything above it a NaN: 0xff800000
    // gives -INF, 0xffc00000 gives -NAN.
    if ((bits & fp_magnitude_mask) == fp_infinity_bits)
        n = std::snprintf(out, size, text::bound_special, negative ? "-INF" : "+INF");
    else if ((bits & fp_magnitude_mask) > fp_infinity_bits)
        n = std::snprintf(out, size, text::bound_special, negative ? "-NAN" : "+NAN");
    else
        n = std::snprintf(out, size, text::bound_format, static_cast<double>(fp_from_bits(bits)));
    assert(n > 0 && static_cast<std::size_t>(n) < size && "a bound's text fits its buffer");
    (void)n;
}

namespace {

// The bounds come by reference because a float passed by value through an x87 register could have
// a signaling NaN's bits changed.
void print_bound_line(const char* format, const float& lo, const float& hi)
{
    char lo_text[bound_text_size], hi_text[bound_text_size];
    format_bound(lo_text, sizeof lo_text, fp_bits(lo));
    format_bound(hi_text, sizeof hi_text, fp_bits(hi));
    std::printf(format, lo_text, hi_text);
}

} // namespace

void print_bounds()
{
    std::fputs(text::report_gap, stdout);
    print_bound_line(text::report_x, RS.Xmin, RS.Xmax);
    print_bound_line(text::report_y, RS.Ymin, RS.Ymax);
    print_bound_line(text::report_z, RS.Zmin, RS.Zmax);
}
