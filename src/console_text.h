// SPDX-License-Identifier: MIT
// Every text kaldofen and kaldofen-preview print, word for word, in one
// place. kaldofen's texts on the standard output begin with a line feed
// instead of ending with one, but for the file and malformed-file
// messages, which end with one as well; the two messages on the standard
// error end with one and do not begin with one.
#pragma once

#include "kaldofen_version.h"

namespace text {

inline constexpr char program_name[] = "KALDOFEN.EXE";
inline constexpr char version[] = KALDOFEN_VERSION;   // project() of CMakeLists.txt

// remap
inline constexpr char banner[] = "\n%s Version %s";
inline constexpr char points_found[] = "\n%d Points found";
inline constexpr char final_line_feed[] = "\n";

// bounds report
inline constexpr char report_gap[] = "\n";
inline constexpr char report_x[] = "\n\t%s <= x <= %s";
inline constexpr char report_y[] = "\n\t%s <= y <= %s";
inline constexpr char report_z[] = "\n\t%s <= z <= %s";
inline constexpr char bound_format[] = "%21.10f";    // a finite bound, widened to double
inline constexpr char bound_special[] = "%21s";      // "+INF", "-INF", "+NAN", "-NAN"

// usage, nineteen texts, each printed as one output call; the first takes
// the program name and the third the version
inline constexpr const char* usage[19] = {
    "\n\n Usage: %s FILENAME [S?=?]",
    "\n",
    "\n\tVersion: %s",
    "\n",
    "\n\tFILENAME is the name of the file to be remaped",
    "\n",
    "\n\tS?\t? can be X, Y, Z or A meaning which axis to scale (A for all)",
    "\n",
    "\n\t=?\t? is the multiplier for the axis",
    "\n\t\t\t1\t-> no effect",
    "\n\t\t\t0\t-> eliminate that axis",
    "\n\t\t\tnegativ\t-> mirroring and scaling",
    "\n",
    "\n\tB?\t? can be X, Y, Z or A meaning which axis to bound (A for all)",
    "\n",
    "\n\t=?\t? is the width for the axis to fit to",
    "\n\t\t\t0\t-> eliminate that axis",
    "\n\t\t\tnegativ\t-> mirroring and sizing to fit",
    "\n",
};

// arguments
inline constexpr char unsupported_argument[] = "\nunsupported Argument: '%s'";

// the model file
inline constexpr char cant_open[] = "\ncan't open file '%s'\n";
inline constexpr char cant_read[] = "\ncan't read file '%s'\n";
inline constexpr char cant_write[] = "\ncan't write file '%s'\n";
inline constexpr char no_header[] = "\nfile '%s' has no model header\n";
inline constexpr char negative_count[] = "\nfile '%s' has a negative record count\n";
inline constexpr char too_short[] =
    "\nfile '%s' is shorter than its %d polygons and %d points need\n";

// floating-point faults, on the standard error
inline constexpr char fp_error[] = "Floating point error: %s.\n";
inline constexpr char fp_domain[] = "Domain";
inline constexpr char fp_divide_by_zero[] = "Divide by 0";
inline constexpr char fp_overflow[] = "Overflow";

// a report whose output was lost, or a rescale whose banner and point count
// were, on the standard error like the fault message
inline constexpr char cant_write_stdout[] = "can't write standard output\n";
// a standard error that may be the model file, said on a standard output
// known to be another file, as the file messages are
inline constexpr char cant_write_stderr[] = "\ncan't write standard error\n";

} // namespace text

// kaldofen-preview: every text it prints or draws (its messages about a
// model file are kaldofen's own, above).
namespace preview_text {

inline constexpr char program_name[] = "kaldofen-preview";

inline constexpr char help[] =
    "usage: kaldofen-preview [-o OUT] [--before EARLIER] MODEL\n"
    "       kaldofen-preview --ply [--binary] [-o OUT] MODEL\n"
    "       kaldofen-preview --fit W [--axis x|y|z|largest] MODEL\n"
    "       kaldofen-preview --words [WORD]...\n"
    "\n"
    "A look at a kaldofen model file, which is never changed: an SVG of three\n"
    "views with the bounding box, the points as a PLY point cloud, or the SA=\n"
    "word that fits a width and keeps the proportions; or how kaldofen reads\n"
    "each of its words.\n"
    "\n"
    "  -o, --output OUT   write the SVG or PLY to OUT (default: standard output)\n"
    "  --before EARLIER   draw an earlier copy of the model beside it, at the\n"
    "                     same scale and with the origin at the same place\n"
    "  --ply              write the points as a PLY point cloud, ASCII\n"
    "  --binary           with --ply: binary little-endian, the file's bits\n"
    "  --fit W            print the SA= word that makes the extent W on the axis\n"
    "                     of --axis, keeping the proportions\n"
    "  --axis AXIS        with --fit: x, y, z or largest (the default)\n"
    "  --words WORD...    first and alone: for each word a line, the items that\n"
    "                     kaldofen's reader converts (3 is a number), a tab, the\n"
    "                     part it reads, a tab, the rest, which it ignores\n"
    "  -h, --help         print this help\n"
    "  --version          print the version\n";
// The first lines of the help, before a mistake on the command line.
inline constexpr char usage[] =
    "usage: kaldofen-preview [-o OUT] [--before EARLIER] MODEL\n"
    "       kaldofen-preview --ply [--binary] [-o OUT] MODEL\n"
    "       kaldofen-preview --fit W [--axis x|y|z|largest] MODEL\n"
    "       kaldofen-preview --words [WORD]...\n";
inline constexpr char version_line[] = "kaldofen-preview %s\n";

// Mistakes on the command line, each after "kaldofen-preview: " (status 2).
inline constexpr char mistake[] = "kaldofen-preview: %s\n";
inline constexpr char unknown_option[] = "unknown option '%s'";
inline constexpr char needs_value[] = "%s needs a value";
inline constexpr char no_value[] = "%s takes no value";
inline constexpr char not_a_width[] = "not a decimal number that kaldofen reads whole: '%s'";
inline constexpr char bad_axis[] = "--axis takes x, y, z or largest, not '%s'";
inline constexpr char no_model[] = "no model file given";
inline constexpr char second_model[] = "one model file: '%s' is another";
inline constexpr char two_jobs[] = "--ply and --fit are two jobs: give one";
inline constexpr char before_svg_only[] = "--before goes with the SVG only";
inline constexpr char binary_ply_only[] = "--binary goes with --ply";
inline constexpr char fit_no_output[] = "--fit prints its word: no --output";
inline constexpr char axis_fit_only[] = "--axis goes with --fit";
inline constexpr char words_first[] = "--words goes first, and the words follow it";

// The output (status 1).
inline constexpr char cant_write[] = "can't write '%s'\n";
inline constexpr char standard_output[] = "standard output";

// Why no factor fits (status 1); AXIS is x, y or z, W the width as given.
inline constexpr char nan_scanned[] = "a NaN coordinate: kaldofen finds no bounds (Floating point error: Domain.)";
inline constexpr char file_has[] = "file '%s' has %s\n";
inline constexpr char no_factor_fits[] = "%s: no factor fits it\n";
inline constexpr char extent_zero[] = "%c extent is 0: no factor makes it %s\n";
inline constexpr char factor_too_large[] = "%s / %c extent is too large a factor for single precision\n";
inline constexpr char factor_zero[] = "%s / %c extent rounds to a factor of 0\n";
inline constexpr char fit_word[] = "SA=%s\n";

// --words: a word's items converted, the part read, the part ignored.
inline constexpr char words_line[] = "%d\t%s\t%s\n";

// What keeps an axis from being drawn or fitted.
inline constexpr char bound_nan[] = "%c bound NaN";
inline constexpr char bounds_both[] = "%c bounds both %s";
inline constexpr char extent_infinite[] = "%c extent infinite";

// The drawing.
inline constexpr const char* view_names[3] = {"top", "front", "side"};
inline constexpr const char* dimensions[3] = {"width", "depth", "height"};
inline constexpr char caption[] = "%s (%c-%c)";
inline constexpr char cannot_draw[] = "%s: cannot draw";
inline constexpr char no_points[] = "no points: kaldofen reports 0 for every bound";
inline constexpr char one_point[] = "1 point";
inline constexpr char points[] = "%d points";
inline constexpr const char* roles[3] = {"model", "before", "after"};
inline constexpr char legend_origin[] = "origin";
inline constexpr char elision[] = "\xe2\x80\xa6";   // U+2026, in a name too long for its column

// Numbers: a coordinate, an extent or a factor by the C library's "%.9g",
// the digits that take a float back to itself; an infinity and a NaN of
// either sign alike on every target.
inline constexpr char number[] = "%.9g";
inline constexpr char infinity[] = "inf";
inline constexpr char minus_infinity[] = "-inf";
inline constexpr char not_a_number[] = "nan";

// The PLY header; the first line names the format.
inline constexpr char ply_header[] =
    "ply\n"
    "format %s 1.0\n"
    "element vertex %d\n"
    "property float x\n"
    "property float y\n"
    "property float z\n"
    "end_header\n";
inline constexpr char ply_ascii[] = "ascii";
inline constexpr char ply_binary[] = "binary_little_endian";

} // namespace preview_text
