// SPDX-License-Identifier: MIT
// The bounding-box scan over the point block, chunk by chunk: the six
// bounds, and for each axis the summary that tells the rescale whether any
// product on it can fault.
//
// The model file code reads the point block in record order and hands
// each chunk over as it comes, as 32-bit words in host order, six to a
// record (x, y, z and the three words of the tail):
//
//     scan_begin();
//     for each chunk: scan_records(words, n);
//     scan_end();
//
// After scan_end the bounds RS.Xmin ... RS.Zmax and the summaries
// RS.xSummary, RS.ySummary, RS.zSummary describe the file as it was
// opened:
// - no points: all bounds 0, all summaries empty;
// - one point: the bounds are its coordinates bit for bit, whatever they
//   are (nothing is compared), and a NaN shows in the summary;
// - two or more: every coordinate meets an ordered comparison, so a NaN
//   is the "Domain" fault, raised at the end of the chunk that has it;
//   a zero bound has the sign of the first zero in record order.
#pragma once

#include <cstdint>

inline constexpr int words_per_record = 6;

void scan_begin();

// n whole records of the point block, the next ones in record order.
void scan_records(const std::uint32_t* words, int n);

void scan_end();
