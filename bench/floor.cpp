// SPDX-License-Identifier: MIT
// The physical floor of kaldofen's two jobs on a model file, for the
// benchmark, through the same kind of stream the tool uses (an unbuffered
// C stream, 64 KiB chunks of whole records): read the header, then the
// point block once; for a rescale, multiply each x, y, z by 1 and write
// every chunk back where it was. No checks, no bounds, no output.
//
//   kaldofen_floor FILE          read only (the floor of a report)
//   kaldofen_floor FILE rescale  read, multiply and write (of a rescale)

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool rescale = argc > 2;
    std::FILE* f = std::fopen(argv[1], rescale ? "rb+" : "rb");
    unsigned char header[4];
    if (f == nullptr || std::setvbuf(f, nullptr, _IONBF, 0) != 0 || std::fread(header, 1, 4, f) != 4)
        return 1;
    long polycount = static_cast<std::int16_t>(header[0] | header[1] << 8);
    long pointcount = static_cast<std::int16_t>(header[2] | header[3] << 8);
    static float chunk[2730 * 6];
    static volatile float factor = 1.0f;   // not known to the compiler: the products are made
    const float one = factor;
    if (std::fseek(f, 4 + 60 * polycount, SEEK_SET) != 0)
        return 1;
    for (long left = pointcount; left > 0;) {
        long n = left < 2730 ? left : 2730;
        std::size_t bytes = static_cast<std::size_t>(n) * 24;
        if (std::fread(chunk, 1, bytes, f) != bytes)
            return 1;
        if (rescale) {
            for (long i = 0; i < n * 6; i += 6) {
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
    return std::fclose(f) == 0 ? 0 : 1;
}
