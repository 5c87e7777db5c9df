// SPDX-License-Identifier: MIT
#include "model_file/point_block.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>

#include "model_file/file.h"
#include "run_state.h"

namespace {

std::uint32_t chunk[chunk_records * words_per_record];

unsigned char* chunk_as_bytes() { return reinterpret_cast<unsigned char*>(chunk); }

std::size_t bytes_of_records(int n) { return static_cast<std::size_t>(n) * point_record_size; }

// The file is little-endian; on a big-endian host the coordinates are
// turned around after a read and back before a write. The record tails
// are never looked at and keep their bytes.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool host_big_endian = true;
#else
constexpr bool host_big_endian = false;
#endif

void swap_coordinates(int n)
{
    if (!host_big_endian)
        return;
    for (int i = 0; i < n * words_per_record; i += words_per_record)
        for (int j = 0; j < coordinate_words; ++j) {
            std::uint32_t w = chunk[i + j];
            chunk[i + j] = w >> 24 | (w >> 8 & 0xff00u) | (w << 8 & 0xff0000u) | w << 24;
        }
}

// Writes the n records of the buffer back over the ones just read, tails
// included with the bytes they had.
void write_chunk_back(int n)
{
    std::size_t bytes = bytes_of_records(n);
    seek_model(-static_cast<std::int64_t>(bytes), SEEK_CUR);
    swap_coordinates(n);
    if (!RS.writing_started)
        begin_writing();
    write_model(chunk_as_bytes(), bytes);
    run_point(RunPoint::chunk_written);
}

} // namespace

void each_chunk(ChunkWork work, Pass pass)
{
    assert(RS.FH != nullptr && RS.pointcount >= 0);
    seek_model(point_position(RS.polycount, 0), SEEK_SET);
    for (std::int32_t first = 0; first < RS.pointcount; first += chunk_records) {
        int n = static_cast<int>(std::min<std::int32_t>(chunk_records, RS.pointcount - first));
        read_model(chunk_as_bytes(), bytes_of_records(n));
        swap_coordinates(n);
        run_point(RunPoint::chunk_read);
        work.take(work.object, chunk, n);
        if (pass == Pass::write_back)
            write_chunk_back(n);
    }
}
