// SPDX-License-Identifier: MIT
// Keep proportions: the SA= word whose factor makes the extent on one axis
// a given width, for kaldofen to scale all three axes by.
#pragma once

#include <string>

#include "model_points.h"

// Whether --fit takes the text as a width: where kaldofen's reader takes
// the whole of it as a number (white space before it skipped, "1e" read as
// 1, ".5" and "5." as numbers), and that number is not INF or NAN. A text
// of which the reader takes only the start ("2,5", "2x", "0x10") is none.
bool is_width(const std::string& text);

// The word's line ("SA=0.333333343\n") for the width (one that is_width
// takes) on axis 0, 1 or 2, or on the one of the three with the largest
// extent when axis is -1 (the first of equal ones). The factor is the
// single-precision number nearest to width / extent, both exact, ties to
// even, printed with nine significant digits, which kaldofen's reader
// takes back to the same number. Returns false with the reason, a line, where no factor fits: a
// NaN the scan meets, an axis without a finite extent (for the largest,
// any of the three), an extent of 0, a factor beyond single precision or
// one that rounds to 0 for a width that is not 0.
bool fit_word(const ModelPoints& m, const std::string& width, int axis, std::string* word, std::string* refusal);
