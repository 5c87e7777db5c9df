// SPDX-License-Identifier: MIT
#include "model_file/rescale.h"

#include <cassert>
#include <cstdint>

#include "fp_check.h"
#include "model_file/layout.h"
#include "model_file/point_block.h"
#include "run_state.h"

namespace {

// The products of each chunk, x, y and z of each record by their factors,
// formed by `product`: in record order, x before y before z, so that with
// the checked product the first fault ends the run.
template <std::uint32_t (*product)(std::uint32_t, float)> class Scale {
public:
    Scale(float x, float y, float z) : fx_(x), fy_(y), fz_(z) {}

    void take(std::uint32_t* words, int n)
    {
        for (int i = 0; i < n * words_per_record; i += words_per_record) {
            words[i] = product(words[i], fx_);
            words[i + 1] = product(words[i + 1], fy_);
            words[i + 2] = product(words[i + 2], fz_);
        }
    }

private:
    const float fx_, fy_, fz_;
};

// Each product checked.
using CheckedScale = Scale<fp_scale_bits>;
// Each product when every one is plain (fp_scale_is_plain).
using PlainScale = Scale<fp_plain_product>;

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
        each_chunk(work_of(scale), Pass::write_back);
        return;
    }
    CheckedScale scale(RS.xScale, RS.yScale, RS.zScale);
    each_chunk(work_of(scale), Pass::read_only);
    each_chunk(work_of(scale), Pass::write_back);
}
