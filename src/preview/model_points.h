// SPDX-License-Identifier: MIT
// A model file as the preview sees it: its points and the bounds that
// kaldofen's own scan finds, read by kaldofen's rules. The file is only
// read, never locked or written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "float_bits.h"

struct ModelPoints {
    std::string name;   // as given, the bytes of the command line
    std::int16_t polycount = 0, pointcount = 0;
    // x, y and z of each point record, as bits, in record order.
    std::vector<std::uint32_t> coordinates;
    // A file of two or more points with a NaN coordinate: kaldofen's scan
    // ends with "Floating point error: Domain." and finds no bounds.
    bool nan_scanned = false;
    // Otherwise kaldofen's bounds of x, y and z, as bits: zeros for no
    // points, the coordinates themselves for one point, NaNs included.
    std::uint32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};

    std::uint32_t coordinate(int point, int axis) const
    {
        return coordinates[static_cast<std::size_t>(point) * 3 + static_cast<std::size_t>(axis)];
    }
};

// Reads the model file `name` with kaldofen's checks in kaldofen's order:
// can't open (a directory too), can't read, no header, a negative count,
// shorter than its counts say. On a refusal returns false and sets
// *refusal to kaldofen's message for it, ending with a line feed.
bool read_model_points(const char* name, ModelPoints* out, std::string* refusal);

// A bound as kaldofen's report prints it, without its padding:
// "-1.0000000000", "+INF", "-NAN".
std::string bound_text(std::uint32_t bits);

// A coordinate as the PLY gives it, "%.9g" of its value, which reads
// back as the same float: "-0", "1.40129846e-45", "inf", "nan".
std::string coordinate_text(std::uint32_t bits);

// The extent hi - lo of axis a, finite, as the labels give it: "%.9g" of
// the double nearest it (rounded from its 64-bit significand, so the same
// on every target, and now and then a last digit from the exact one's).
std::string extent_text(const ModelPoints& m, int a);

// The report's line for axis a (0 to 2): "-1.0000000000 <= x <= 1.0000000000".
std::string report_line(const ModelPoints& m, int a);

// Why axis a has no finite extent to draw or fit ("x bound NaN", "z bounds
// both +INF", "x extent infinite"), or an empty text when it has one.
std::string axis_problem(const ModelPoints& m, int a);

// Whether the bits are those of a finite value.
inline bool finite_bits(std::uint32_t bits) { return (bits & fp_magnitude_mask) < fp_infinity_bits; }
