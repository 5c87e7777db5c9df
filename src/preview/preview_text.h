// SPDX-License-Identifier: MIT
// Every text kaldofen-preview prints or draws, word for word, in one place
// (the messages about a model file it takes from kaldofen's own texts in
// console_text.h).
#pragma once

namespace preview_text {

inline constexpr char program_name[] = "kaldofen-preview";

inline constexpr char help[] =
    "usage: kaldofen-preview [-o OUT] [--before EARLIER] MODEL\n"
    "       kaldofen-preview --ply [--binary] [-o OUT] MODEL\n"
    "       kaldofen-preview --fit W [--axis x|y|z|largest] MODEL\n"
    "\n"
    "A look at a kaldofen model file, which is never changed: an SVG of three\n"
    "views with the bounding box, the points as a PLY point cloud, or the SA=\n"
    "word that fits a width and keeps the proportions.\n"
    "\n"
    "  -o, --output OUT   write the SVG or PLY to OUT (default: standard output)\n"
    "  --before EARLIER   draw an earlier copy of the model beside it, at the\n"
    "                     same scale and with the origin at the same place\n"
    "  --ply              write the points as a PLY point cloud, ASCII\n"
    "  --binary           with --ply: binary little-endian, the file's bits\n"
    "  --fit W            print the SA= word that makes the extent on the axis W\n"
    "  --axis AXIS        with --fit: x, y, z or largest (the default)\n"
    "  -h, --help         print this help\n"
    "  --version          print the version\n";
// The first lines of the help, before a mistake on the command line.
inline constexpr char usage[] =
    "usage: kaldofen-preview [-o OUT] [--before EARLIER] MODEL\n"
    "       kaldofen-preview --ply [--binary] [-o OUT] MODEL\n"
    "       kaldofen-preview --fit W [--axis x|y|z|largest] MODEL\n";
inline constexpr char version_line[] = "kaldofen-preview %s\n";

// Mistakes on the command line, each after "kaldofen-preview: " (status 2).
inline constexpr char mistake[] = "kaldofen-preview: %s\n";
inline constexpr char unknown_option[] = "unknown option '%s'";
inline constexpr char needs_value[] = "%s needs a value";
inline constexpr char no_value[] = "%s takes no value";
inline constexpr char not_decimal[] = "not a decimal number: '%s'";
inline constexpr char bad_axis[] = "--axis takes x, y, z or largest, not '%s'";
inline constexpr char no_model[] = "no model file given";
inline constexpr char second_model[] = "one model file: '%s' is another";
inline constexpr char two_jobs[] = "--ply and --fit are two jobs: give one";
inline constexpr char before_svg_only[] = "--before goes with the SVG only";
inline constexpr char binary_ply_only[] = "--binary goes with --ply";
inline constexpr char fit_no_output[] = "--fit prints its word: no --output";
inline constexpr char axis_fit_only[] = "--axis goes with --fit";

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
