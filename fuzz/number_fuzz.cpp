// SPDX-License-Identifier: MIT
// libFuzzer target for the argument reader. Each input is used twice (see
// tests/number_checks.h): as a word, checked against the relations that
// hold for any word, and as the recipe of a built number whose digits and
// power of ten are known, checked against the exact steps as the verifier
// confirms them and against the parts the number rules ignore. No crash
// and no sanitizer report either way. The same checks replay the seed
// corpus in the test suite.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "number_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The fault message goes to stderr through the stream variable: point
    // it at /dev/null so the log holds libFuzzer's own lines. Sanitizer
    // reports write to file descriptor 2 and still show.
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null == nullptr)
        std::abort();
    stderr = null;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string wrong = check_number_input(data, size);
    if (!wrong.empty()) {
        std::fprintf(stdout, "%s\n", wrong.c_str());
        std::fflush(stdout);
        std::abort();
    }
    return 0;
}
