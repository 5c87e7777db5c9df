// SPDX-License-Identifier: MIT
// Every text kaldofen prints, word for word, in one place. Texts on the
// standard output begin with a line feed instead of ending with one, but
// for the file and malformed-file messages, which end with one as well;
// the two messages on the standard error end with one and do not begin
// with one.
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

} // namespace text
