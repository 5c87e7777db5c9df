// SPDX-License-Identifier: MIT
// The points of a model file as a PLY point cloud: the header, then x, y
// and z of every point in record order. The ASCII form prints each with
// nine significant digits, which read back as the same single-precision
// number ("nan", "inf", "-inf" where the file has them); the binary form is
// little-endian and carries the file's own 12 bytes of each point, NaN
// payloads included.
#pragma once

#include <string>

#include "model_points.h"

std::string render_ply(const ModelPoints& m, bool binary);
