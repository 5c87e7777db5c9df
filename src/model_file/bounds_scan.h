// SPDX-License-Identifier: MIT
// The bounding-box scan over the point block: the six bounds, and for
// each axis the summary that tells the rescale whether any product on it
// can fault.
#pragma once

#include <cstdint>

// What the scan found on one axis: all that decides whether a product of
// a coordinate on it with a factor can fault.
struct AxisSummary {
    std::uint32_t finite_max;   // bits of the largest finite magnitude, 0 if none
    bool zero;                  // a zero of either sign occurs
    bool infinity;              // an infinity of either sign occurs
    bool nan;                   // a NaN occurs (only in a file of one point)
};

// Reads the header (read_header), then every point record in record
// order, once. Afterwards the bounds RS.Xmin ... RS.Zmax and the summaries
// RS.xSummary, RS.ySummary, RS.zSummary describe the file as it was
// opened:
// - no points: all bounds 0, all summaries empty, and no point is read;
// - one point: the bounds are its coordinates bit for bit, whatever they
//   are (nothing is compared), and a NaN shows in the summary;
// - two or more: every coordinate meets an ordered comparison, so a NaN
//   is the "Domain" fault, raised at the end of the chunk that has it;
//   a zero bound has the sign of the first zero in record order.
void get_dimensions();

// The same scan over RS.pointcount point records that the caller has read
// itself, as the point block hands them over (host-order words,
// words_per_record to a record, in record order): the bounds and the
// summaries as above, by the same rules. For a reader of model files that
// is not a run of its own (the preview), so that its bounds are kaldofen's.
void scan_point_records(std::uint32_t* words);
