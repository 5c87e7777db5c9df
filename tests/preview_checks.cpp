// SPDX-License-Identifier: MIT
#include "preview_checks.h"

#include <cstdio>
#include <vector>

#include "fit.h"
#include "model_points.h"
#include "ply.h"
#include "views.h"

namespace {

bool write_model(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f != nullptr && std::fclose(f) == 0 && ok;
}

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Widths at the edges that matter: 0, a plain one, the reader's truncated
// range on small extents, overflow and underflow of the factor, and every
// digit counting.
const char* const widths[] = {"0", "-0", "10", "-2.5", "3e-7", "4.75e-7", "1e39", "1e-46",
                              "340282356779733661637539395458142568447", "0.1", "7e-46", "123456789.987654321"};

} // namespace

std::string check_preview_input(const std::string& input, const std::string paths[2])
{
    if (input.empty())
        return "";
    const unsigned choices = static_cast<unsigned char>(input[0]);
    const std::string rest = input.substr(1);
    std::vector<std::string> files;
    if ((choices & 4u) != 0) {
        files.push_back(rest.substr(0, rest.size() / 2));
        files.push_back(rest.substr(rest.size() / 2));
    } else {
        files.push_back(rest);
    }
    std::vector<ModelPoints> models;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!write_model(paths[i], files[i]))
            return "can't write " + paths[i];
        ModelPoints m;
        std::string refusal;
        if (read_model_points(paths[i].c_str(), &m, &refusal))
            models.push_back(std::move(m));
        else if (!ends_with(refusal, "\n") || refusal.find(paths[i]) == std::string::npos)
            return "a refusal without the file's name: " + refusal;
    }
    for (const ModelPoints& m : models) {
        const std::string svg = render_views({{&m, Role::model}});
        if (svg.compare(0, 5, "<?xml") != 0 || !ends_with(svg, "</svg>\n"))
            return "an SVG cut short";
        const ModelPoints& before = models.size() == 2 ? models[0] : m;
        if (!ends_with(render_views({{&before, Role::before}, {&m, Role::after}}), "</svg>\n"))
            return "an SVG of two columns cut short";
        if (render_ply(m, false).compare(0, 4, "ply\n") != 0 || render_ply(m, true).compare(0, 4, "ply\n") != 0)
            return "a PLY without its header";
        const int axis = static_cast<int>(choices & 3u) - 1;
        const char* width = widths[(choices >> 3) % (sizeof widths / sizeof widths[0])];
        std::string word, refusal;
        if (fit_word(m, width, axis, &word, &refusal)) {
            if (word.compare(0, 3, "SA=") != 0 || !ends_with(word, "\n"))
                return "a fit word that is none: " + word;
        } else if (!ends_with(refusal, "\n")) {
            return "a fit refused without a line: " + refusal;
        }
    }
    return "";
}
