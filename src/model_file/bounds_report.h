// SPDX-License-Identifier: MIT
// The bounds report of a run given the file name alone.
#pragma once

#include <cstddef>
#include <cstdint>

// Prints a blank line and then one line per axis, x, y, z: "lo <= x <=
// hi", each bound of RS as get_dimensions left it, by format_bound.
void print_bounds();

// Room for one bound's text: the widest, 3.4e38 with ten decimals, takes
// 50 characters.
inline constexpr std::size_t bound_text_size = 64;

// One bound, given by its bits, as the report shows it, into out (size
// bytes, at least bound_text_size): widened to double as "%21.10f", and
// infinities and NaNs as +INF, -INF, +NAN, -NAN in the same 21 columns.
// The preview's tooltips show the same text without the padding.
void format_bound(char* out, std::size_t size, std::uint32_t bits);
