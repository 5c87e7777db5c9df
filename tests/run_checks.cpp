// SPDX-License-Identifier: MIT
#include "run_checks.h"

#include <algorithm>
#include <cstdint>

namespace {

// Whether byte `at` of a file whose header is the first 4 bytes of
// `before` lies in the 12 coordinate bytes of a point record.
bool in_coordinates(const std::string& before, std::size_t at)
{
    if (before.size() < 4)
        return false;
    auto u16 = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(before[i]) |
                                         static_cast<unsigned char>(before[i + 1]) << 8);
    };
    long polygons = u16(0), points = u16(2);
    long pos = static_cast<long>(at) - (4 + 60 * polygons);
    return polygons >= 0 && points >= 0 && pos >= 0 && pos < 24 * points && pos % 24 < 12;
}

} // namespace

RunSeed parse_run_seed(const std::string& bytes)
{
    RunSeed seed;
    std::size_t at = 1;
    for (int n = static_cast<unsigned char>(bytes[0]) % 5; n > 0 && at <= bytes.size(); --n) {
        std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        seed.words.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (at < bytes.size())
        seed.model = bytes.substr(at);
    return seed;
}

std::string check_run(const std::vector<std::string>& words, const std::string& before, int status,
                      const std::string& after)
{
    if (status != 0 && status != 1 && status != 255)
        return "status " + std::to_string(status);
    if (after.size() != before.size())
        return "the file's length changed";
    if (status != 0 && after != before)
        return "changed by a run that ended with " + std::to_string(status);
    bool report = words.empty();
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i] && (report || !in_coordinates(before, i)))
            return "byte " + std::to_string(i) + " changed";
    return "";
}
