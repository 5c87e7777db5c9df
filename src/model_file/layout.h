// SPDX-License-Identifier: MIT
// The record layout of a model file, stated once for every part that
// finds its way in one: the file's header check, the point block's
// chunks, the scan and the rescale, the run fuzz target and the
// benchmark's floor.
//
// All values are little-endian. The file starts with a 4-byte header, the
// signed 16-bit polycount and then the signed 16-bit pointcount; then come
// polycount polygon records of 60 bytes, never interpreted, then pointcount
// point records of 24 bytes, six 32-bit words each: float x, y and z, then
// three words of tail that are never interpreted and never written, and
// neither is anything after the last point record.
//
// Point record i starts at the signed 32-bit position
// polycount × 60 + i × 24 + 4, both counts widened with their sign, so the
// largest file (32,767 of each) has its last point record at 2,752,408.
#pragma once

#include <cassert>
#include <cstdint>

inline constexpr int header_size = 4;
inline constexpr int polycount_offset = 0;    // in the header
inline constexpr int pointcount_offset = 2;
inline constexpr int polygon_record_size = 60;
inline constexpr int point_record_size = 24;
inline constexpr int words_per_record = 6;    // 32-bit words of a point record
inline constexpr int coordinate_words = 3;    // its first words: x, y, z
inline constexpr int coordinate_bytes = coordinate_words * 4;

static_assert(words_per_record * 4 == point_record_size, "a point record is whole 32-bit words");
static_assert(pointcount_offset + 2 == header_size, "the header is the two counts");

// A count of the header, from its two bytes.
inline std::int16_t header_count(const unsigned char* at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
}

// Where point record i starts, by the rule above. No count of a header
// (at most 32,767 each) takes it past 2^31.
inline std::int32_t point_position(std::int16_t polycount, std::int32_t i)
{
    assert(polycount >= 0 && i >= 0 && "a header with a negative count is refused before any position");
    return static_cast<std::int32_t>(polycount) * polygon_record_size + i * point_record_size + header_size;
}

// The first byte after the last point record: what the file's length must
// reach.
inline std::int64_t end_of_points(std::int16_t polycount, std::int16_t pointcount)
{
    return point_position(polycount, 0) + static_cast<std::int64_t>(pointcount) * point_record_size;
}
