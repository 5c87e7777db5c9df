// SPDX-License-Identifier: MIT
// The checks of the preview's fuzz target, shared with the suite's replay
// of its seed corpus: one input through the preview's reader, drawing,
// PLY and fit.
#pragma once

#include <string>

// The input is a byte of choices and then a model file, or two (the two
// halves of the rest, an earlier copy and the model) when the choices'
// third bit is set; the models are written to the files `paths` name.
// Each model the reader takes is drawn as an SVG (alone, and beside the
// other or itself as its earlier copy), written as a PLY in both forms,
// and fitted to a width of a table on the axis of the choices' two low
// bits. Returns what is wrong, or an empty text: every output whole, the
// dots of each view one path of runs in order on the page, and a refusal
// or a failed fit saying why. The code's own asserts hold the
// rest where they are compiled in.
std::string check_preview_input(const std::string& input, const std::string paths[2]);
