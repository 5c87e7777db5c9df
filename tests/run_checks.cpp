// SPDX-License-Identifier: MIT
#include "run_checks.h"

#include <algorithm>
#include <cstdint>

#include "fixture.h"

RunSeed parse_run_seed(const std::string& bytes)
{
    RunSeed seed;
    std::size_t at = 1;
    // The cast keeps a first byte above 127 from giving a negative count where char is signed:
    // 0xFE gives 254 % 5 = 4 words.
    for (int n = static_cast<unsigned char>(bytes[0]) % 5; n > 0 && at <= bytes.size(); --n) {
        // A last word without its NUL runs to the end of the input; at then becomes size + 1,
        // which ends the loop and leaves the model empty.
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
    // Equal lengths must be settled first, since the loop below indexes before with positions of
    // after.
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
