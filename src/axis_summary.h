// SPDX-License-Identifier: MIT
// What the bounds scan found on one axis of a model file: all that
// decides whether a product of a coordinate on it with a factor can
// fault. Its own header, beneath the run state, the fault policy and the
// scan, which all speak of it.
#pragma once

#include <cstdint>

struct AxisSummary {
    std::uint32_t finite_max;   // bits of the largest finite magnitude, 0 if none
    bool zero;                  // a zero of either sign occurs
    bool infinity;              // an infinity of either sign occurs
    bool nan;                   // a NaN occurs (only in a file of one point)
};
