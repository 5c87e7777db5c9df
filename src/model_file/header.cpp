// SPDX-License-Identifier: MIT
#include "model_file/header.h"

#include <cassert>

#include "console_text.h"
#include "model_file/layout.h"

// Judges a file by its length and its two counts, and gives each refusal its message. The order
// matters: the counts are read only once four bytes are known to exist, and end_of_points needs a
// polycount that is not negative. The counts reach *out before they are judged, so a refusal can
// print them.
HeaderCheck check_header(std::int64_t length, HeaderRead read, void* stream, Header* out)
{
    if (length < 0)
        return HeaderCheck::cant_read;
    if (length < header_size)
        return HeaderCheck::no_header;
    unsigned char header[header_size];
    if (!read(stream, header))
        return HeaderCheck::cant_read;
    out->polycount = header_count(header + polycount_offset);
    out->pointcount = header_count(header + pointcount_offset);
    if (out->polycount < 0 || out->pointcount < 0)
        return HeaderCheck::negative_count;
    // One polygon and two points need 4 + 60 + 48 = 112 bytes: 111 is too short, while a longer
    // file passes.
    if (length < end_of_points(out->polycount, out->pointcount))
        return HeaderCheck::too_short;
    return HeaderCheck::fine;
}

const char* header_refusal(HeaderCheck check)
{
    switch (check) {
    case HeaderCheck::cant_read:
        return text::cant_read;
    case HeaderCheck::no_header:
        return text::no_header;
    case HeaderCheck::negative_count:
        return text::negative_count;
    case HeaderCheck::too_short:
        return text::too_short;
    case HeaderCheck::fine:
        break;
    }
    assert(false && "no refusal");
    return text::cant_read;
}
