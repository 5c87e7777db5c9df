// SPDX-License-Identifier: MIT
// The physical floor of kaldofen's two jobs on a model file, for the
// benchmark, through the same kind of stream the tool uses (an unbuffered
// C stream, chunks of whole records of the tool's own chunk size): read
// the header, then the point block once; for a rescale, multiply each x,
// y, z by 1, write every chunk back where it was and wait for the data to
// reach the disk. No checks, no bounds, no output.
//
//   kaldofen_floor FILE                    read only (the floor of a report)
//   kaldofen_floor FILE rescale            read, multiply, write and wait (of a rescale)
//   kaldofen_floor FILE rescale unsynced   the same without the wait, for its cost alone

#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "model_file/layout.h"
#include "model_file/point_block.h"   // chunk_records

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool rescale = argc > 2;
    std::FILE* f = std::fopen(argv[1], rescale ? "rb+" : "rb");
    unsigned char header[header_size];
    if (f == nullptr || std::setvbuf(f, nullptr, _IONBF, 0) != 0 || std::fread(header, 1, header_size, f) != header_size)
        return 1;
    std::int16_t polycount = header_count(header + polycount_offset);
    std::int16_t pointcount = header_count(header + pointcount_offset);
    if (polycount < 0 || pointcount < 0)
        return 1;
    static float chunk[chunk_records * words_per_record];
    static volatile float factor = 1.0f;   // not known to the compiler: the products are made
    const float one = factor;
    if (std::fseek(f, point_position(polycount, 0), SEEK_SET) != 0)
        return 1;
    for (long left = pointcount; left > 0;) {
        long n = left < chunk_records ? left : chunk_records;
        std::size_t bytes = static_cast<std::size_t>(n) * point_record_size;
        if (std::fread(chunk, 1, bytes, f) != bytes)
            return 1;
        if (rescale) {
            for (long i = 0; i < n * words_per_record; i += words_per_record) {
                chunk[i] *= one;
                chunk[i + 1] *= one;
                chunk[i + 2] *= one;
            }
            if (std::fseek(f, -static_cast<long>(bytes), SEEK_CUR) != 0 ||
                std::fwrite(chunk, 1, bytes, f) != bytes || std::fflush(f) != 0)
                return 1;
        }
        left -= n;
    }
    // A rescale waits for its data to reach the disk, as the tool does.
    bool wait = argc < 4;
    if (rescale && wait && fdatasync(fileno(f)) != 0)
        return 1;
    return std::fclose(f) == 0 ? 0 : 1;
}
