// SPDX-License-Identifier: MIT
// libFuzzer target for the preview's reader and drawing. The input is a
// byte of choices and then a model file, or two (the two halves of the
// rest, an earlier copy and the model) when the choices' third bit is set.
// Each model the reader takes is drawn as an SVG (alone, and beside the
// other or itself as its earlier copy), written as a PLY in both forms,
// and fitted to a width of the choices' table on the axis of their two low
// bits. The invariants are the code's own asserts, compiled in for the
// fuzz build (the offsets a view computes lie in their box and frame, a
// point's cell in its view, a fit word reads back as its factor); here,
// besides: every output is whole, and a refusal or a failed fit says why.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fit.h"
#include "model_points.h"
#include "ply.h"
#include "views.h"

namespace {

std::string model_paths[2];

void remove_models()
{
    for (const std::string& p : model_paths)
        unlink(p.c_str());
}

void write_model(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// Widths at the edges that matter: 0, a plain one, the reader's truncated
// range on small extents, overflow and underflow of the factor, and every
// digit counting.
const char* const widths[] = {"0", "-0", "10", "-2.5", "3e-7", "4.75e-7", "1e39", "1e-46",
                              "340282356779733661637539395458142568447", "0.1", "7e-46", "123456789.987654321"};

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
    if (size == 0)
        return 0;
    const unsigned choices = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool two = (choices & 4u) != 0;
    std::vector<std::string> files;
    if (two) {
        files.push_back(rest.substr(0, rest.size() / 2));
        files.push_back(rest.substr(rest.size() / 2));
    } else {
        files.push_back(rest);
    }
    std::vector<ModelPoints> models;
    for (std::size_t i = 0; i < files.size(); ++i) {
        write_model(model_paths[i], files[i]);
        ModelPoints m;
        std::string refusal;
        if (read_model_points(model_paths[i].c_str(), &m, &refusal))
            models.push_back(std::move(m));
        else
            require(ends_with(refusal, "\n") && refusal.find(model_paths[i]) != std::string::npos);
    }
    for (const ModelPoints& m : models) {
        const std::string svg = render_views({{&m, Role::model}});
        require(svg.compare(0, 5, "<?xml") == 0 && ends_with(svg, "</svg>\n"));
        const ModelPoints& before = models.size() == 2 ? models[0] : m;
        require(ends_with(render_views({{&before, Role::before}, {&m, Role::after}}), "</svg>\n"));
        const std::string ascii = render_ply(m, false), binary = render_ply(m, true);
        require(ascii.compare(0, 4, "ply\n") == 0 && binary.compare(0, 4, "ply\n") == 0);
        const int axis = static_cast<int>(choices & 3u) - 1;
        const char* width = widths[(choices >> 3) % (sizeof widths / sizeof widths[0])];
        std::string word, refusal;
        if (fit_word(m, width, axis, &word, &refusal))
            require(word.compare(0, 3, "SA=") == 0 && ends_with(word, "\n"));
        else
            require(ends_with(refusal, "\n"));
    }
    return 0;
}
