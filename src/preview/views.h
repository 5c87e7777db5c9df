// SPDX-License-Identifier: MIT
// The SVG of one or more model files side by side: three orthographic
// views of each (top x-y, front x-z, side y-z), all at one scale, with the
// points, the bounding box and its width, depth and height, the origin's
// cross, and a legend. The points of a view are one path: a dot for each
// pixel they fall in, as runs along its rows, so that its size follows
// the pixels drawn, not the points.
//
// Every place in it is formed with exact integer arithmetic and printed
// in hundredths of a pixel (the dots in whole pixels), and every other number by the C library's
// exact formats from values formed the same way, so the same files give
// the same bytes on every target. The texts are laid out for a monospace font: a character is
// taken to be 0.625 em wide, and a line to reach one em above its baseline
// and a quarter em below it. With those boxes no two texts, the origin's
// cross and the drawn boxes overlap, and every text of a view stays inside
// its frame.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "model_points.h"

enum class Role { model, before, after };

struct Column {
    const ModelPoints* model;
    Role role;
};

// The SVG whole.
std::string render_views(const std::vector<Column>& columns);

// The same bytes written to `to` in pieces as they are made; false when a
// write failed (the stream is the caller's to flush and close).
bool write_views(const std::vector<Column>& columns, std::FILE* to);
