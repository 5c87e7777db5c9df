// SPDX-License-Identifier: MIT
// libFuzzer target for the preview's reader and drawing: a byte of
// choices and then a model file, or two, through the checks of
// tests/preview_checks.cpp (the reader, both SVGs, both PLYs, a fit). The
// invariants are mostly the code's own asserts, compiled in for the fuzz
// build: the places a view computes lie in their box and frame, a dot's
// pixel in its view and on the page's whole pixels, a fit word reads back
// as its factor.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "preview_checks.h"

namespace {

std::string model_paths[2];

void remove_models()
{
    for (const std::string& p : model_paths)
        unlink(p.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (std::string& path : model_paths) {
        char name[] = "/tmp/kaldofen-preview-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        path = name;
    }
    std::atexit(remove_models);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The suite's corpus replay says what is wrong with an input kept here.
    if (!check_preview_input(std::string(reinterpret_cast<const char*>(data), size), model_paths).empty())
        std::abort();
    return 0;
}
