// SPDX-License-Identifier: MIT
// The bounds report of a run given the file name alone.
#pragma once

// Prints a blank line and then one line per axis, x, y, z: "lo <= x <=
// hi", each bound of RS as get_dimensions left it, widened to double as
// "%21.10f", and infinities and NaNs as +INF, -INF, +NAN, -NAN in the
// same 21 columns.
void print_bounds();
