// SPDX-License-Identifier: MIT
// The preview's own file calls: it only ever reads the model files and
// writes its output, so it opens them for that alone, where kaldofen opens
// its file for update. Names are UTF-8 on every platform, as the command
// line's words are after take_command_line.
#pragma once

#include <cstdio>

// Opens an existing file for binary reading, or returns null; a directory
// is no file to read and opens nothing, as it does for kaldofen.
std::FILE* open_for_reading(const char* name);

// Creates or truncates a file for binary writing, or returns null.
std::FILE* open_for_writing(const char* name);

// Puts the standard output into binary mode where there is another (on
// Windows), so that an SVG, a PLY or a word has the same bytes there as
// everywhere.
void binary_standard_output();
