// SPDX-License-Identifier: MIT
#include "views.h"

#include <algorithm>
#include <cstdint>

#include "decimal.h"
#include "natural.h"
#include "console_text.h"
#include "printed.h"

namespace {

// ---- the page, in pixels -----------------------------------------------------

constexpr int view_width = 320;
constexpr int view_height = 240;
constexpr int view_margin = 40;   // room for the labels around the largest box
constexpr int column_header = 52;
constexpr int gap = 12;
constexpr int legend_height = 20;
constexpr int bottom_margin = 8;

const char* const frame_colour = "#d0d0d0";
const char* const origin_colour = "#c04040";
const char* colour_of(Role r) { return r == Role::before ? "#8a8a8a" : "#1f5fbf"; }

// ---- hundredths of a pixel ---------------------------------------------------

// Every place on the page is an integer number of hundredths of a pixel.
using Hundredths = std::int64_t;

constexpr Hundredths px(int pixels) { return static_cast<Hundredths>(pixels) * 100; }

std::string text_of(Hundredths h)
{
    std::string sign = h < 0 ? "-" : "";
    Hundredths m = h < 0 ? -h : h;
    std::string cents = std::to_string(m % 100);
    return sign + std::to_string(m / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

struct Rect {
    Hundredths x0, y0, x1, y1;
};

Rect inflated(const Rect& r, Hundredths by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

bool overlap(const Rect& a, const Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

bool inside(const Rect& a, const Rect& outer)
{
    return outer.x0 <= a.x0 && a.x1 <= outer.x1 && outer.y0 <= a.y0 && a.y1 <= outer.y1;
}

// ---- texts and their boxes -----------------------------------------------------

// The width of a text in character cells: a character outside ASCII
// counts as two, which covers the wide ones of East Asian scripts.
int cells(const std::string& s)
{
    int n = 0;
    for (unsigned char c : s)
        if (c < 0x80)
            n += 1;
        else if ((c & 0xc0) != 0x80)
            n += 2;   // the first byte of a character outside ASCII
    return n;
}

// A monospace character at most 0.625 em wide, a line one em above its
// baseline and a quarter em below it: for 12 px, 7.5 px a cell, 12 above
// and 3 below.
Hundredths cell_width(int font) { return font * 625 / 10; }
Hundredths ascent(int font) { return px(font); }
Hundredths descent(int font) { return font * 25; }

// The bytes of a name as UTF-8 that XML takes: a byte that begins no valid
// sequence, and every control character, becomes U+FFFD.
std::string displayable(const std::string& bytes)
{
    std::string out;
    const char replacement[] = "\xef\xbf\xbd";
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t n = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
        bool valid = n != 0 && i + n <= bytes.size();
        std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1fu : n == 3 ? c & 0x0fu : c & 0x07u;
        for (std::size_t k = 1; valid && k < n; ++k) {
            unsigned char t = static_cast<unsigned char>(bytes[i + k]);
            valid = (t & 0xc0) == 0x80;
            cp = cp << 6 | (t & 0x3fu);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are no UTF-8.
        const std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && cp >= least[n] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
        if (valid && (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0) || cp == 0xfffe || cp == 0xffff))
            valid = false;   // control characters, and the two XML forbids
        if (!valid) {
            out += replacement;
            i += 1;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> characters(const std::string& s)
{
    std::vector<std::string> out;
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80 || out.empty())
            out.push_back(std::string(1, static_cast<char>(c)));
        else
            out.back() += static_cast<char>(c);
    return out;
}

// A text cut to at most `limit` cells by leaving out its middle.
std::string elided(const std::string& s, int limit)
{
    if (cells(s) <= limit)
        return s;
    std::vector<std::string> chars = characters(s);
    int room = limit - cells(preview_text::elision);
    std::string head, tail;
    std::size_t i = 0, j = chars.size();
    while (i < j && cells(head) + cells(chars[i]) <= room - room / 2)
        head += chars[i++];
    while (j > i && cells(tail) + cells(chars[j - 1]) <= room / 2)
        tail.insert(0, chars[--j]);
    return head + preview_text::elision + tail;
}

// A text cut into lines of at most `limit` cells at its spaces.
std::vector<std::string> wrapped(const std::string& s, int limit)
{
    std::vector<std::string> lines{""};
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(' ', start);
        std::string word = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string& line = lines.back();
        if (line.empty())
            line = word;
        else if (cells(line) + 1 + cells(word) <= limit)
            line += " " + word;
        else
            lines.push_back(word);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s)
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    return out;
}

// ---- exact coordinates -----------------------------------------------------------

// A signed integer.
struct Signed {
    bool negative;
    Natural magnitude;
};

Signed plus(const Signed& a, const Signed& b)
{
    if (a.negative == b.negative)
        return {a.negative, a.magnitude + b.magnitude};
    if (a.magnitude >= b.magnitude) {
        Natural d = a.magnitude - b.magnitude;
        return {a.negative && !d.is_zero(), d};
    }
    return {b.negative, b.magnitude - a.magnitude};
}

Signed minus(const Signed& a, const Signed& b) { return plus(a, {!b.negative && !b.magnitude.is_zero(), b.magnitude}); }

int compare(const Signed& a, const Signed& b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    int c = Natural::compare(a.magnitude, b.magnitude);
    return a.negative ? -c : c;
}

// A finite single-precision value as an integer number of 2^-149, the
// last bit of every float, so that every sum and difference of them is an
// integer too.
constexpr int unit_exponent = -149;

Signed exact(std::uint32_t bits)
{
    Dyadic d = dyadic_of_single(bits);
    d.magnitude <<= d.exponent - unit_exponent;
    return {d.negative && !d.magnitude.is_zero(), d.magnitude};
}

// One scale for every view of every column, as in a drawing: `room`
// pixels over `extent` units; the smallest such ratio over the views'
// extents, so that every box fits its room.
struct Scale {
    std::uint32_t room;
    Natural extent;   // in units of 2^-149, never zero
};

// The union of the shown boxes on one axis of a view, and the offset of a
// coordinate from its centre in hundredths of a pixel at the scale.
struct AxisPlace {
    Signed lo, hi;
    Signed sum;   // lo + hi, twice the centre

    // round(100 × room × (value − centre) / extent), ties to even; false
    // when it lies beyond a million pixels, far outside any frame.
    bool offset(const Signed& value, const Scale& s, Hundredths* out) const
    {
        Signed t = minus({value.negative, value.magnitude << 1}, sum);
        Natural n = t.magnitude;
        n.multiply_small(100 * s.room);
        Natural q = rounded_quotient(n, s.extent << 1);
        if (q.bit_length() > 40)
            return false;
        Hundredths h = static_cast<Hundredths>(q.to_u64());
        *out = t.negative ? -h : h;
        return true;
    }
};

// ---- the SVG, line by line ---------------------------------------------------------

struct Svg {
    std::string out;

    void line(const std::string& s) { out += s + "\n"; }
};

std::string attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + escaped(value) + "\"";
}

std::string attribute(const char* name, Hundredths value) { return attribute(name, text_of(value)); }

// ---- the view ------------------------------------------------------------------

struct View {
    int h, v;   // the axes across and up
};
const View views[3] = {{0, 1}, {0, 2}, {1, 2}};

bool drawable(const ModelPoints& m, const View& view)
{
    return !m.nan_scanned && m.pointcount > 0 && axis_problem(m, view.h).empty() && axis_problem(m, view.v).empty();
}

// The texts that stand in for a view that cannot be drawn.
std::vector<std::string> view_problems(const ModelPoints& m, const View& view)
{
    if (m.nan_scanned)
        return {preview_text::nan_scanned};
    if (m.pointcount == 0)
        return {preview_text::no_points};
    std::vector<std::string> out;
    for (int a : {view.h, view.v}) {
        std::string p = axis_problem(m, a);
        if (!p.empty())
            out.push_back(printed(preview_text::cannot_draw, p.c_str()));
    }
    return out;
}

// Where every view puts its boxes: the scale, and for each view the union
// of its shown boxes on its two axes (none where no column can be drawn).
struct Mapping {
    Scale scale;
    bool shown[3];
    AxisPlace across[3], up[3];
};

Mapping mapping_of(const std::vector<Column>& columns)
{
    Mapping m{};
    bool have_scale = false;
    for (int i = 0; i < 3; ++i) {
        m.shown[i] = false;
        for (const Column& c : columns) {
            if (!drawable(*c.model, views[i]))
                continue;
            AxisPlace* places[2] = {&m.across[i], &m.up[i]};
            int axes[2] = {views[i].h, views[i].v};
            for (int k = 0; k < 2; ++k) {
                Signed lo = exact(c.model->lo[axes[k]]), hi = exact(c.model->hi[axes[k]]);
                if (!m.shown[i] || compare(lo, places[k]->lo) < 0)
                    places[k]->lo = lo;
                if (!m.shown[i] || compare(hi, places[k]->hi) > 0)
                    places[k]->hi = hi;
            }
            m.shown[i] = true;
        }
        if (!m.shown[i])
            continue;
        const std::uint32_t rooms[2] = {view_width - 2 * view_margin, view_height - 2 * view_margin};
        AxisPlace* places[2] = {&m.across[i], &m.up[i]};
        for (int k = 0; k < 2; ++k) {
            AxisPlace& p = *places[k];
            p.sum = plus(p.lo, p.hi);
            Natural extent = minus(p.hi, p.lo).magnitude;
            if (extent.is_zero())
                continue;
            // room / extent below the scale's so far: room × its extent < its room × extent.
            Natural mine = extent, theirs = m.scale.extent;
            mine.multiply_small(m.scale.room);
            theirs.multiply_small(rooms[k]);
            if (!have_scale || theirs < mine) {
                m.scale = {rooms[k], extent};
                have_scale = true;
            }
        }
    }
    if (!have_scale)   // every box is a point: any scale draws them
        m.scale = {1, Natural::power_of_two(-unit_exponent)};
    return m;
}

// A place free for a text box of the given size near the preferred one:
// the nearest, step by step, that lies inside `room` and keeps clear of
// every taken box. The frame is far larger than what it holds, so there is
// always one; if none were found, the preferred place is kept.
Rect free_place(const Rect& preferred, const Rect& room, const std::vector<Rect>& taken)
{
    const Hundredths step = 200, clearance = 200;
    auto fits = [&](const Rect& r) {
        if (!inside(r, room))
            return false;
        Rect wide = inflated(r, clearance);
        for (const Rect& t : taken)
            if (overlap(wide, t))
                return false;
        return true;
    };
    const Hundredths reach = (room.x1 - room.x0 + room.y1 - room.y0) / step + 1;
    for (Hundredths d = 0; d <= reach; ++d)
        for (Hundredths i = -d; i <= d; ++i) {
            Hundredths rest = d - (i < 0 ? -i : i);
            for (Hundredths j : {-rest, rest}) {
                Rect r{preferred.x0 + i * step, preferred.y0 + j * step, preferred.x1 + i * step, preferred.y1 + j * step};
                if (fits(r))
                    return r;
                if (rest == 0)
                    break;
            }
        }
    return preferred;
}

const int font = 12;

void draw_view(Svg& svg, const Column& column, int which, Hundredths left, Hundredths top, const Mapping& map)
{
    const View& view = views[which];
    const ModelPoints& m = *column.model;
    const char axes[] = "xyz";
    svg.line(std::string("<g class=\"view\"") + attribute("data-view", preview_text::view_names[which]) +
             attribute("data-axes", std::string{axes[view.h], axes[view.v]}) + ">");
    svg.line("<rect class=\"frame\"" + attribute("x", left) + attribute("y", top) + attribute("width", px(view_width)) +
             attribute("height", px(view_height)) + " fill=\"none\"" + attribute("stroke", frame_colour) + "/>");
    const Rect frame{left, top, left + px(view_width), top + px(view_height)};
    const Rect room = inflated(frame, -200);
    std::vector<Rect> taken;
    const Hundredths mid_x = left + px(view_width / 2), mid_y = top + px(view_height / 2);

    std::vector<std::string> problems = view_problems(m, view);
    bool drawn = problems.empty();
    Hundredths ox = 0, oy = 0;
    bool cross = false;
    Rect box{};
    if (drawn) {
        const Signed zero{false, Natural()};
        Hundredths dx = 0, dy = 0;
        cross = map.across[which].offset(zero, map.scale, &dx) && map.up[which].offset(zero, map.scale, &dy);
        ox = mid_x + dx;
        oy = mid_y - dy;
        cross = cross && inside(Rect{ox - 500, oy - 500, ox + 500, oy + 500}, frame);
        if (cross)
            taken.push_back(Rect{ox - 500, oy - 500, ox + 500, oy + 500});
        Hundredths x[2], y[2];
        const std::uint32_t corner_h[2] = {m.lo[view.h], m.hi[view.h]}, corner_v[2] = {m.lo[view.v], m.hi[view.v]};
        for (int k = 0; k < 2; ++k) {
            map.across[which].offset(exact(corner_h[k]), map.scale, &dx);
            map.up[which].offset(exact(corner_v[k]), map.scale, &dy);
            x[k] = mid_x + dx;
            y[k] = mid_y - dy;
        }
        box = Rect{x[0], y[1], x[1], y[0]};   // y grows downwards, z and y upwards
        taken.push_back(inflated(box, 300));   // the box, its stroke and the dots on it

        // One dot per pixel: a dense model draws as it looks, without a
        // circle for each of its 32,767 points.
        svg.line(std::string("<g class=\"points\"") + attribute("fill", colour_of(column.role)) + ">");
        std::vector<bool> seen(static_cast<std::size_t>(view_width + 1) * (view_height + 1), false);
        for (int p = 0; p < m.pointcount; ++p) {
            map.across[which].offset(exact(m.coordinate(p, view.h)), map.scale, &dx);
            map.up[which].offset(exact(m.coordinate(p, view.v)), map.scale, &dy);
            Hundredths cx = mid_x + dx, cy = mid_y - dy;
            // Every point lies in its box, and the box in the frame.
            Hundredths col = (cx - left + 50) / 100, row = (cy - top + 50) / 100;
            std::size_t cell = static_cast<std::size_t>(row) * (view_width + 1) + static_cast<std::size_t>(col);
            if (seen[cell])
                continue;
            seen[cell] = true;
            svg.line("<circle" + attribute("cx", cx) + attribute("cy", cy) + " r=\"1.6\"/>");
        }
        svg.line("</g>");
        std::string corners = text_of(x[0]) + "," + text_of(y[0]) + " " + text_of(x[1]) + "," + text_of(y[0]) + " " +
                              text_of(x[1]) + "," + text_of(y[1]) + " " + text_of(x[0]) + "," + text_of(y[1]);
        svg.line(std::string("<polygon class=\"box\" fill=\"none\"") + attribute("stroke", colour_of(column.role)) +
                 " stroke-width=\"1.5\"" + attribute("points", corners) + "><title>" +
                 escaped(report_line(m, view.h) + "\n" + report_line(m, view.v)) + "</title></polygon>");
        if (cross)   // over the points, which would hide it
            svg.line("<path class=\"origin\"" + attribute("stroke", origin_colour) + " fill=\"none\"" +
                     attribute("d", "M" + text_of(ox - 500) + " " + text_of(oy) + "h10M" + text_of(ox) + " " +
                                        text_of(oy - 500) + "v10") +
                     "/>");
    }

    // The caption in the top left corner, unless the cross is there.
    std::string caption = printed(preview_text::caption, preview_text::view_names[which], axes[view.h], axes[view.v]);
    const Hundredths caption_width = cells(caption) * cell_width(font);
    Rect c = free_place(Rect{left + 600, top + px(14) - ascent(font), left + 600 + caption_width, top + px(14) + descent(font)},
                        room, taken);
    taken.push_back(c);
    svg.line("<text class=\"caption\"" + attribute("x", c.x0) + attribute("y", c.y0 + ascent(font)) + ">" +
             escaped(caption) + "</text>");

    if (!drawn) {
        std::vector<std::vector<std::string>> texts;
        std::size_t lines = 0;
        for (const std::string& p : problems) {
            texts.push_back(wrapped(p, (view_width - 16) * 100 / static_cast<int>(cell_width(font))));
            lines += texts.back().size();
        }
        Hundredths y = mid_y + 400 - static_cast<Hundredths>(lines - 1) * 800;
        for (const auto& text : texts) {
            std::string tspans;
            for (const std::string& l : text) {
                tspans += "<tspan" + attribute("x", mid_x) + attribute("y", y) + ">" + escaped(l) + "</tspan>";
                y += 1600;
            }
            svg.line("<text class=\"cannot\" text-anchor=\"middle\">" + tspans + "</text>");
        }
        svg.line("</g>");
        return;
    }

    // The extents: the one across below the box, the one up to its left and
    // turned to run upwards, each moved to the nearest free place when the
    // cross, the caption or the other is in the way.
    const int dims[2] = {view.h, view.v};
    for (int k = 0; k < 2; ++k) {
        int a = dims[k];
        Dyadic extent{false, minus(exact(m.hi[a]), exact(m.lo[a])).magnitude, unit_exponent};
        std::string label = std::string(preview_text::dimensions[a]) + " " + general_text(extent, 9);
        Hundredths length = cells(label) * cell_width(font), thickness = ascent(font) + descent(font);
        Hundredths centre_x = (box.x0 + box.x1) / 2, centre_y = (box.y0 + box.y1) / 2;
        Rect preferred = k == 0 ? Rect{centre_x - length / 2, box.y1 + 500, centre_x + length / 2, box.y1 + 500 + thickness}
                                : Rect{box.x0 - 500 - thickness, centre_y - length / 2, box.x0 - 500, centre_y + length / 2};
        Rect r = free_place(preferred, room, taken);
        taken.push_back(r);
        std::string common = " class=\"extent\" text-anchor=\"middle\"" + attribute("data-axis", std::string(1, axes[a]));
        if (k == 0) {
            svg.line("<text" + attribute("x", (r.x0 + r.x1) / 2) + attribute("y", r.y0 + ascent(font)) + common + ">" +
                     escaped(label) + "</text>");
        } else {
            // Turned a quarter to the left about its anchor, the baseline is
            // upright with the letters to its left.
            Hundredths bx = r.x0 + ascent(font), by = (r.y0 + r.y1) / 2;
            svg.line("<text" + attribute("x", bx) + attribute("y", by) + common +
                     attribute("transform", "rotate(-90 " + text_of(bx) + " " + text_of(by) + ")") + ">" +
                     escaped(label) + "</text>");
        }
    }
    svg.line("</g>");
}

std::string count_text(int n) { return n == 1 ? std::string(preview_text::one_point) : printed(preview_text::points, n); }

void draw_legend(Svg& svg, const std::vector<Column>& columns, Hundredths top)
{
    svg.line("<g class=\"legend\">");
    Hundredths x = px(gap), baseline = top + px(14), icon_top = baseline - 900;
    svg.line("<path class=\"origin\"" + attribute("stroke", origin_colour) + " fill=\"none\"" +
             attribute("d", "M" + text_of(x) + " " + text_of(icon_top + 500) + "h10M" + text_of(x + 500) + " " +
                                text_of(icon_top) + "v10") +
             "/>");
    auto label = [&](const std::string& text) {
        svg.line("<text class=\"legend\"" + attribute("x", x + 1600) + attribute("y", baseline) + ">" + escaped(text) +
                 "</text>");
        x += 1600 + cells(text) * cell_width(font) + 2000;
    };
    label(preview_text::legend_origin);
    for (const Column& c : columns) {
        svg.line("<rect class=\"swatch\"" + attribute("data-role", preview_text::roles[static_cast<int>(c.role)]) +
                 attribute("x", x) + attribute("y", icon_top) + attribute("width", px(10)) +
                 attribute("height", px(10)) + attribute("fill", colour_of(c.role)) + "/>");
        label(preview_text::roles[static_cast<int>(c.role)]);
    }
    svg.line("</g>");
}

} // namespace

std::string render_views(const std::vector<Column>& columns)
{
    const Mapping map = mapping_of(columns);
    const int n = static_cast<int>(columns.size());
    const int width = n * (view_width + gap) + gap;
    const int legend_top = column_header + 3 * (view_height + gap);
    const int height = legend_top + legend_height + bottom_margin;
    Svg svg;
    svg.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    svg.line("<svg xmlns=\"http://www.w3.org/2000/svg\"" + attribute("width", std::to_string(width)) +
             attribute("height", std::to_string(height)) +
             attribute("viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height)) +
             " font-family=\"monospace\" font-size=\"12\">");
    svg.line("<rect" + attribute("width", std::to_string(width)) + attribute("height", std::to_string(height)) +
             " fill=\"white\"/>");
    for (int i = 0; i < n; ++i) {
        const Column& c = columns[static_cast<std::size_t>(i)];
        const Hundredths left = px(gap + i * (view_width + gap));
        const char* role = preview_text::roles[static_cast<int>(c.role)];
        svg.line(std::string("<g class=\"model\"") + attribute("data-role", role) + ">");
        svg.line("<text class=\"title\"" + attribute("x", left) + attribute("y", px(22)) + " font-size=\"14\">" +
                 escaped(std::string(role) + ": " + count_text(c.model->pointcount)) + "</text>");
        std::string name = displayable(c.model->name);
        std::string shown = elided(name, static_cast<int>(px(view_width) / cell_width(font)));
        svg.line("<text class=\"name\"" + attribute("x", left) + attribute("y", px(40)) + ">" + escaped(shown) +
                 (shown != name ? "<title>" + escaped(name) + "</title>" : "") + "</text>");
        for (int j = 0; j < 3; ++j)
            draw_view(svg, c, j, left, px(column_header + j * (view_height + gap)), map);
        svg.line("</g>");
    }
    draw_legend(svg, columns, px(legend_top));
    svg.line("</svg>");
    return svg.out;
}
