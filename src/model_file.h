// SPDX-License-Identifier: MIT
// The model file: its layout, the bounding-box scan and its report, and
// the in-place rescale.
//
// All values are little-endian. The file starts with a 4-byte header, the
// signed 16-bit polycount and then the signed 16-bit pointcount; then come
// polycount polygon records of 60 bytes, never interpreted, then pointcount
// point records of 24 bytes. The first 12 bytes of each point record are
// float x, y, z; the other 12 are never interpreted and never written, and
// neither is anything after the last point record.
//
// Point record i starts at the signed 32-bit position
// polycount × 60 + i × 24 + 4, both counts widened with their sign, so the
// largest file (32,767 of each) has its last point record at 2,752,408.
//
// All work goes through the one update stream RS.FH, in large sequential
// chunks of whole records through a fixed buffer; the file is never loaded
// whole and never changes length.
#pragma once

#include <cstdint>

inline constexpr int polygon_record_size = 60;
inline constexpr int point_record_size = 24;
inline constexpr int header_size = 4;

// Opens argv[1] as an existing file for binary update into RS.FH. A file
// that can be read but not written is refused: "can't open", status 1.
// A standard output or error that is the file itself ends the run (see
// refuse_standard_streams_on_model). Then the run takes its lock on the file,
// waiting for other runs and scripts: shared for a report, exclusive for
// a rescale. If the name no longer names the locked file then, the run
// lets it go and opens the name again, as often as it takes; a name that
// is gone is "can't open".
void open_model();

// Reads the header into RS.polycount and RS.pointcount and checks it
// against the file's length (no header, a negative count, or too short for
// its records: the file is refused with status 1), then scans every point
// for the six bounds and the three axis summaries (bounds_scan.h says
// what they hold for files of no, one and many points).
void get_dimensions();

// Prints the bounds report: each bound widened to double as "%21.10f",
// infinities and NaNs as +INF, -INF, +NAN, -NAN in the same 21 columns.
void print_bounds();

// Multiplies x, y and z of every point record by RS.xScale, RS.yScale and
// RS.zScale and writes them back in place. Every product is formed and
// checked before the first byte is written, so a fault leaves the file as
// it was. Relies on the axis summaries of get_dimensions: with a summary
// that says an axis cannot fault, its products are not checked.
void rescale_points();

// Closes RS.FH; a failing close is "can't write", status 1.
void close_model();

// A seam for the tests, on every platform: when set, it is called with
// the name of each call on the model file ("fopen", "setvbuf", "fstat",
// "lock", "stat", "fseek", "ftell", "fread", "fwrite", "fflush", "fclose") just
// before it is made, and when it returns true the call fails as if the
// system had refused it.
using FileCallHook = bool (*)(const char* call);
void set_file_call_hook(FileCallHook hook);
