// SPDX-License-Identifier: MIT
// The bounding-box scan over the point block: the six bounds, and for
// each axis the summary that tells the rescale whether any product on it
// can fault. The scan is a function of the records it is fed and keeps
// nothing of a run; get_dimensions is the run's use of it.
#pragma once

#include <cstdint>

#include "axis_summary.h"
#include "model_file/layout.h"

// What the scan found in one file. The bounds are bits, since a bound may
// be a signaling NaN's (the one point of a file of one point), which a
// float passed by value through an x87 register would have quieted.
struct ScanFindings {
    std::uint32_t lo[coordinate_words], hi[coordinate_words];   // x, y, z
    AxisSummary summary[coordinate_words];
    // An ordered comparison met a NaN (two or more points, one of them
    // with a NaN coordinate). The bounds are then none of the file's.
    bool nan_met;
};

// The scan of the pointcount records of one file, fed them chunk by chunk
// in record order as the point block hands them over (host-order words,
// words_per_record to a record), so that the point block is never held
// whole. What it finds does not depend on where the chunks end:
// - no points: all bounds 0, all summaries empty, and take is never called;
// - one point: the bounds are its coordinates bit for bit, whatever they
//   are (nothing is compared), and a NaN shows in the summary only;
// - two or more: every coordinate meets an ordered comparison, and a NaN
//   is met (nan_met), which the caller may ask after each chunk; a zero
//   bound has the sign of the first zero in record order.
class BoundsScan {
public:
    struct Lanes;   // the scan's vectors, which never leave bounds_scan.cpp

    explicit BoundsScan(std::int16_t pointcount);
    // n records, 1 <= n, together never more than pointcount.
    void take(const std::uint32_t* words, int n);
    bool nan_met() const { return found_.nan_met; }
    // Once every record has been taken.
    ScanFindings finish();

private:
    struct AxisScan {
        float lo, hi;
        std::uint32_t first_zero;   // the bits of the first zero, once the summary has a zero
    };

    void merge_chunk(const std::uint32_t* words, const Lanes& l, int n);
    void single_point(const std::uint32_t* words);

    std::int16_t pointcount_;
    int taken_;
    AxisScan axes_[coordinate_words];
    ScanFindings found_;
};

// The run's scan: reads the header (read_header), then every point record
// in record order, once, through the scan. Afterwards the bounds
// RS.Xmin ... RS.Zmax and the summaries RS.xSummary, RS.ySummary,
// RS.zSummary describe the file as it was opened. A NaN met is the
// "Domain" fault, raised at the end of the chunk that has it, so before
// any read error further on.
void get_dimensions();
