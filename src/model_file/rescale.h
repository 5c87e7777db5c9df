// SPDX-License-Identifier: MIT
// The in-place rescale of the point block.
#pragma once

// Multiplies x, y and z of every point record by RS.xScale, RS.yScale and
// RS.zScale and writes them back in place; nothing else in the file
// changes. Every product is formed and checked before the first byte is
// written, so a fault (the first in record order, x before y before z)
// leaves the file as it was. Relies on the axis summaries of
// get_dimensions: with a summary that says an axis cannot fault, its
// products are not checked. No factor is a NaN.
void rescale_points();
