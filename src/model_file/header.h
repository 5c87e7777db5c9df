// SPDX-License-Identifier: MIT
// The header of a model file checked against the file's length: the one
// check that kaldofen's open and the preview's reader make, in one order,
// with one message for each refusal. Only the reads are the caller's, on
// its own stream.
#pragma once

#include <cstdint>

enum class HeaderCheck {
    fine,             // the whole point block lies within the file
    cant_read,        // the length could not be told, or the header not read
    no_header,        // shorter than a header
    negative_count,   // either count below zero
    too_short,        // shorter than its records
};

struct Header {
    std::int16_t polycount, pointcount;
};

// Reads the header_size bytes at the start of the file into `bytes`;
// false when the read failed.
using HeaderRead = bool (*)(void* stream, unsigned char* bytes);

// Checks the file of the given length (negative when it could not be
// told): first that it holds a header, which is then read by `read` on
// `stream` into *out; then that neither count is negative; then that the
// file reaches the end of its point block. Nothing is read when the file
// is shorter than a header.
HeaderCheck check_header(std::int64_t length, HeaderRead read, void* stream, Header* out);

// The message of a refusal, a format of console_text.h that takes the
// file's name, then the two counts (which all but too_short leave
// unused, as printf does with arguments left over).
const char* header_refusal(HeaderCheck check);
