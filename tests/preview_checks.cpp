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
    // A file that can't be opened leaves f null, and the null tests below then keep fwrite and
    // fclose from being called on it.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands before ok so that the file is closed even after a short write. Its own result
    // counts too, since buffered bytes may fail to reach the disk only then.
    return f != nullptr && std::fclose(f) == 0 && ok;
}

bool ends_with(const std::string& s, const std::string& end)
{
    // The size test must come first: with a shorter s the unsigned subtraction would wrap around.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Widths at the edges that matter: 0, a plain one, the reader's truncated
// range on small extents, overflow and underflow of the factor, and every
// digit counting.
const char* const widths[] = {"0", "-0", "10", "-2.5", "3e-7", "4.75e-7", "1e39", "1e-46",
                              "340282356779733661637539395458142568447", "0.1", "7e-46", "123456789.987654321"};

// A number of path data at `at`, an optional minus and digits; false when
// there is none.
bool path_number(const std::string& d, std::size_t* at, long* out)
{
    // Work goes on in a copy, so *at and *out keep their values when no number is found, a lone
    // minus included.
    std::size_t i = *at;
    const bool negative = i < d.size() && d[i] == '-';
    if (negative)
        ++i;
    if (i >= d.size() || d[i] < '0' || d[i] > '9')
        return false;
    long n = 0;
    // The bound stops at a seventh significant digit, which keeps n far from overflow. Digits left
    // over stay in the text, where the caller expects a separator and refuses the path.
    while (i < d.size() && d[i] >= '0' && d[i] <= '9' && n < 1000000)
        n = n * 10 + (d[i++] - '0');
    *at = i;
    *out = negative ? -n : n;
    return true;
}

// What is wrong with the dots of a drawing: each view's are one path of
// runs along the rows ("M92 92h0m160 0h0"), the first placed from the
// origin and each next from the end of the one before, row by row from the
// top and left to right, never touching, and all of them on the page.
std::string dots_problem(const std::string& svg)
{
    const std::string head = "<path class=\"points\"", data = " d=\"";
    long width = 0, height = 0;
    if (std::sscanf(svg.c_str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                 "width=\"%ld\" height=\"%ld\"",
                    &width, &height) != 2)
        return "an SVG without its size";
    for (std::size_t at = svg.find(head); at != std::string::npos; at = svg.find(head, at)) {
        const std::size_t end = svg.find('\n', at);
        std::size_t i = svg.find(data, at);
        // The data must start on the path's own line; otherwise the search has run on into a later
        // element.
        if (end == std::string::npos || i == std::string::npos || i > end)
            return "a path of points without its data";
        const std::string d = svg.substr(i + data.size(), end - i - data.size());
        long x = 0, y = 0, dx = 0, dy = 0, n = 0;
        bool first = true;
        std::size_t k = 0;
        while (k < d.size() && d[k] != '"') {
            // Only the first move is absolute; the later ones count from the pen's place.
            if (d[k] != (first ? 'M' : 'm'))
                return "path data not of runs: " + d;
            ++k;
            // Each k++ steps over a separator once the length test before it has passed, so the
            // order of these terms matters.
            if (!path_number(d, &k, &dx) || k >= d.size() || d[k++] != ' ' || !path_number(d, &k, &dy) ||
                k >= d.size() || d[k++] != 'h' || !path_number(d, &k, &n) || n < 0)
                return "path data not of runs: " + d;
            // The pen rests on the last pixel of the run before, so on the same row a step of 1
            // would touch it and 0 or less would go back. A lower row may start anywhere.
            if (!first && !(dy > 0 || (dy == 0 && dx > 1)))
                return "runs out of order or touching: " + d;
            x += dx;
            y += dy;
            if (x < 0 || y < 0 || x + n > width || y > height)
                return "a run off the page: " + d;
            // The pen moves to the run's end, from where the next dx counts: "M92 92h0m160 0h0m-79
            // 80h0" puts x at 92, 252 and 173.
            x += n;
            first = false;
        }
        // A path needs at least one run, and after the closing quote nothing but the end of the
        // element.
        if (first || d.compare(k, std::string::npos, "\"/>") != 0)
            return "a path of points without runs: " + d;
        at = end;
    }
    return "";
}

} // namespace

std::string check_preview_input(const std::string& input, const std::string paths[2])
{
    if (input.empty())
        return "";
    // The cast keeps bytes from 0x80 up from turning negative. As an example, 0xa5 asks for two
    // files, axis 0 and widths[8], as 20 modulo 12 is 8.
    const unsigned choices = static_cast<unsigned char>(input[0]);
    const std::string rest = input.substr(1);
    std::vector<std::string> files;
    if ((choices & 4u) != 0) {
        // With an odd length the second file gets the extra byte: 5 bytes split into 2 and 3.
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
        // A refused model is no fault as long as its message names the file and ends its line.
        // When none is taken, the loop below has nothing to check and the input passes.
        if (read_model_points(paths[i].c_str(), &m, &refusal))
            models.push_back(std::move(m));
        else if (!ends_with(refusal, "\n") || refusal.find(paths[i]) == std::string::npos)
            return "a refusal without the file's name: " + refusal;
    }
    for (const ModelPoints& m : models) {
        const std::string svg = render_views({{&m, Role::model}});
        if (svg.compare(0, 5, "<?xml") != 0 || !ends_with(svg, "</svg>\n"))
            return "an SVG cut short";
        const std::string dots = dots_problem(svg);
        if (!dots.empty())
            return dots;
        // Only when both files were read is the first the earlier copy; a lone model is compared
        // with itself.
        const ModelPoints& before = models.size() == 2 ? models[0] : m;
        const std::string both = render_views({{&before, Role::before}, {&m, Role::after}});
        if (!ends_with(both, "</svg>\n"))
            return "an SVG of two columns cut short";
        if (!dots_problem(both).empty())
            return "two columns: " + dots_problem(both);
        if (render_ply(m, false).compare(0, 4, "ply\n") != 0 || render_ply(m, true).compare(0, 4, "ply\n") != 0)
            return "a PLY without its header";
        // The two low bits give -1 to 2, where 0, 1 and 2 are x, y and z.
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
