// SPDX-License-Identifier: MIT
// The fixture's model files for the tests that are scripts: they make and
// read their models through this, so that the layout stands in the
// fixture alone, and take from it what the C++ tests take from the
// fixture's header.
//
//   kaldofen_model sizes                       the program's chunk in records, and the
//                                              fixture's three_chunks (two chunks and a part)
//   kaldofen_model version                     the version the tests expect
//   kaldofen_model write FILE POLYCOUNT [TRAILING]
//                                              a model of the points on the standard input
//                                              (x y z, each as the 8 hex digits of its bits,
//                                              one point a line), POLYCOUNT polygon records
//                                              and TRAILING bytes after the points
//   kaldofen_model points FILE                 the x y z bits of every point record of a
//                                              model, one point a line, as written above
//
// Exits 2 on wrong words or a line it can't read, 1 if a file can't be
// read or written.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

int usage()
{
    std::fputs("usage: kaldofen_model sizes | version | write FILE POLYCOUNT [TRAILING] | points FILE\n", stderr);
    return 2;
}

bool whole_number(const char* s, long lo, long hi, long* out)
{
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

int write_model(const std::string& path, long polycount, long trailing)
{
    std::vector<PointBits> points;
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        unsigned long x, y, z;
        char rest;
        if (std::sscanf(line, "%8lx %8lx %8lx %c", &x, &y, &z, &rest) != 3) {
            std::fprintf(stderr, "kaldofen_model: not a point: %s", line);
            return 2;
        }
        points.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                          static_cast<std::uint32_t>(z)});
    }
    if (points.size() > 32767) {
        std::fputs("kaldofen_model: more points than a header can count\n", stderr);
        return 2;
    }
    write_file(path, model_bytes(static_cast<std::int16_t>(polycount), points, static_cast<std::size_t>(trailing)));
    return 0;
}

int print_points(const std::string& path)
{
    const std::string bytes = read_file(path);
    std::int16_t polycount, pointcount;
    if (!counts_in(bytes, &polycount, &pointcount) || polycount < 0 || pointcount < 0 ||
        bytes.size() < model_length(polycount, pointcount))
        return 1;
    for (int i = 0; i < pointcount; ++i) {
        PointBits p = point_in(bytes, polycount, i);
        std::printf("%08lx %08lx %08lx\n", static_cast<unsigned long>(p.x), static_cast<unsigned long>(p.y),
                    static_cast<unsigned long>(p.z));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 2 && std::strcmp(argv[1], "sizes") == 0) {
            std::printf("%d %d\n", chunk, three_chunks);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "version") == 0) {
            std::printf("%s\n", expected_version);
            return 0;
        }
        long polycount, trailing = 0;
        if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "write") == 0 &&
            whole_number(argv[3], 0, 32767, &polycount) && (argc == 4 || whole_number(argv[4], 0, 1 << 20, &trailing)))
            return write_model(argv[2], polycount, trailing);
        if (argc == 3 && std::strcmp(argv[1], "points") == 0)
            return print_points(argv[2]);
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kaldofen_model: %s\n", e.what());
        return 1;
    }
}
