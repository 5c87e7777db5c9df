// SPDX-License-Identifier: MIT
#include "model_file/rescale.h"

#include <cassert>
#include <cstdint>

#include "fp_check.h"
#include "model_file/layout.h"
#include "model_file/point_block.h"
#include "run_state.h"

namespace {

// The products of each chunk checked one by one in record order, x before
// y before z: the first fault ends the run.
class CheckedScale : public ChunkWork {
public:
    CheckedScale(float x, float y, float z) : fx_(x), fy_(y), fz_(z) {}

    void take(std::uint32_t* words, int n) override
    {
        for (int i = 0; i < n * words_per_record; i += words_per_record) {
            words[i] = fp_scale_bits(words[i], fx_);
            words[i + 1] = fp_scale_bits(words[i + 1], fy_);
            words[i + 2] = fp_scale_bits(words[i + 2], fz_);
        }
    }

private:
    const float fx_, fy_, fz_;
};

// The products of each chunk when every one is plain (fp_scale_is_plain).
class PlainScale : public ChunkWork {
public:
    PlainScale(float x, float y, float z) : fx_(x), fy_(y), fz_(z) {}

    void take(std::uint32_t* words, int n) override
    {
        for (int i = 0; i < n * words_per_record; i += words_per_record) {
            words[i] = fp_plain_product(words[i], fx_);
            words[i + 1] = fp_plain_product(words[i + 1], fy_);
            words[i + 2] = fp_plain_product(words[i + 2], fz_);
        }
    }

private:
    const float fx_, fy_, fz_;
};

} // namespace

void rescale_points()
{
    assert(!fp_is_nan(fp_bits(RS.xScale)) && !fp_is_nan(fp_bits(RS.yScale)) && !fp_is_nan(fp_bits(RS.zScale)));
    // The scan's summary tells, axis by axis, whether any product can
    // fault. When none can, one pass does the work. When one can, a pass
    // that writes nothing finds the first fault in record order and ends
    // the run with the file exactly as it was; should it find none (a
    // quiet NaN in a file of one point), the products are formed again,
    // checked, and written.
    bool plain = fp_scale_is_plain(RS.xSummary, RS.xScale) && fp_scale_is_plain(RS.ySummary, RS.yScale) &&
                 fp_scale_is_plain(RS.zSummary, RS.zScale);
    if (plain) {
        PlainScale scale(RS.xScale, RS.yScale, RS.zScale);
        each_chunk(scale, Pass::write_back);
        return;
    }
    CheckedScale scale(RS.xScale, RS.yScale, RS.zScale);
    each_chunk(scale, Pass::read_only);
    each_chunk(scale, Pass::write_back);
}
