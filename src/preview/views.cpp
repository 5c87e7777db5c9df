// SPDX-License-Identifier: MIT
#include "views.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "console_text.h"
#include "extended.h"
#include "float_bits.h"
#include "printed.h"
#include "wide.h"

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

// A place as its text, "-12.05", written at `at`: the integer's digits
// and two of them after the point. Returns the end; 24 characters hold
// any place.
char* place_text(char* at, Hundredths h)
{
    if (h < 0) {
        *at++ = '-';
        h = -h;
    }
    if (h < 100000) {
        // Below 1,000 pixels, as every place of a drawing of two columns
        // is: the digits straight.
        static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
        const auto v = static_cast<std::uint32_t>(h);
        const std::uint32_t whole = v / 100, cents = v % 100, tens = whole % 100;
        if (whole >= 100)
            *at++ = static_cast<char>('0' + whole / 100);
        if (whole >= 10)
            *at++ = pairs[2 * tens];
        *at++ = pairs[2 * tens + 1];
        *at++ = '.';
        *at++ = pairs[2 * cents];
        *at++ = pairs[2 * cents + 1];
        return at;
    }
    // Otherwise from the last digit back.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* d = end;
    std::uint64_t v = static_cast<std::uint64_t>(h);
    *--d = static_cast<char>('0' + v % 10);
    v /= 10;
    *--d = static_cast<char>('0' + v % 10);
    v /= 10;
    *--d = '.';
    do {
        *--d = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return std::copy(d, end, at);
}

void append_place(std::string& out, Hundredths h)
{
    char text[24];
    out.append(text, static_cast<std::size_t>(place_text(text, h) - text));
}

std::string text_of(Hundredths h)
{
    std::string out;
    append_place(out, h);
    return out;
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

// Every finite float of a picture is an integer number of one unit, a
// power of two no larger than 1 (the lowest bit set in any of them), and
// so is every sum and difference of two. How many bits those integers
// take decides how many limbs the arithmetic needs: two for most models,
// ten for the widest picture there is (floats from 2^-149 to 2^128).
struct Unit {
    int exponent;   // the unit is 2^exponent, at most 1
    int bits;       // every magnitude, and 2 (the scale of no extent), is below 2^bits units
};

constexpr int widest_limbs = 10;

// A float's value as significand × 2^exponent, for the bits of a finite
// non-zero float: the significand with its leading bit, the exponent that
// of its last bit (2^-149 for a denormal, as for the smallest normal).
struct Binary {
    std::uint32_t significand;
    int exponent;
};

Binary binary_of(std::uint32_t bits)
{
    const int biased = static_cast<int>((bits & fp_exponent_mask) >> fp_fraction_bits);
    std::uint32_t m = bits & fp_fraction_mask;
    if (biased != 0)
        m |= fp_hidden_bit;
    assert(m != 0);
    return {m, (biased == 0 ? 1 : biased) - fp_exponent_bias - fp_fraction_bits};
}

// The exponents of the lowest and the highest bit set.
int lowest_bit(const Binary& b) { return b.exponent + __builtin_ctz(b.significand); }
int highest_bit(const Binary& b) { return b.exponent + 31 - __builtin_clz(b.significand); }

// The unit of the given pictures' coordinates; the bits leave room for
// every sum, difference and product the places are formed with (room ×
// (2v − lo − hi) below 2^(bits + 17), plus one more to spare).
Unit unit_of(const std::vector<const ModelPoints*>& models)
{
    int lowest = 0, highest = 0;   // of the lowest and the highest bit set
    for (const ModelPoints* m : models)
        for (std::uint32_t bits : m->coordinates) {
            if ((bits & fp_magnitude_mask) == 0 || !finite_bits(bits))
                continue;
            Binary b = binary_of(bits);
            lowest = std::min(lowest, lowest_bit(b));
            highest = std::max(highest, highest_bit(b));
        }
    return {lowest, highest - lowest + 2};
}

// The number of limbs for a unit: the products of the places stay below
// 2^(bits + 18).
int limbs_for(const Unit& u)
{
    const int needed = u.bits + 18;
    return needed <= 64 ? 2 : needed <= 128 ? 4 : widest_limbs;
}

template <int N> struct Signed {
    bool negative;
    Wide<N> magnitude;
};

template <int N> Signed<N> plus(const Signed<N>& a, const Signed<N>& b)
{
    if (a.negative == b.negative)
        return {a.negative, sum(a.magnitude, b.magnitude)};
    if (compare(a.magnitude, b.magnitude) >= 0) {
        Wide<N> d = difference(a.magnitude, b.magnitude);
        return {a.negative && !is_zero(d), d};
    }
    return {b.negative, difference(b.magnitude, a.magnitude)};
}

template <int N> Signed<N> minus(const Signed<N>& a, const Signed<N>& b)
{
    return plus(a, {!b.negative && !is_zero(b.magnitude), b.magnitude});
}

template <int N> int compare_signed(const Signed<N>& a, const Signed<N>& b)
{
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    int c = compare(a.magnitude, b.magnitude);
    return a.negative ? -c : c;
}

// A finite float in units of the picture, times 2^doubling.
template <int N> Signed<N> exact(std::uint32_t bits, const Unit& u, int doubling = 0)
{
    if ((bits & fp_magnitude_mask) == 0)
        return {false, Wide<N>{}};
    assert(finite_bits(bits));
    Binary b = binary_of(bits);
    assert(lowest_bit(b) >= u.exponent);
    // Below the unit the significand has only zeros.
    const std::uint32_t m = b.exponent >= u.exponent ? b.significand : b.significand >> (u.exponent - b.exponent);
    const int shift = std::max(b.exponent - u.exponent, 0) + doubling;
    if constexpr (N == 2)   // below 2^47 in two limbs (limbs_for): one shift of 64 bits
        return {(bits & fp_sign_bit) != 0, wide_from<2>(static_cast<std::uint64_t>(m) << shift)};
    return {(bits & fp_sign_bit) != 0, shifted_left(wide_from<N>(m), shift)};
}

// One scale for every view of every column, as in a drawing: `room`
// pixels over `extent` units; the smallest such ratio over the views'
// extents, so that every box fits its room.
struct Scale {
    std::uint32_t room;
    Wide<widest_limbs> extent;   // in units of the picture, never zero
};

// What every place is divided by: twice the scale's extent, and its top
// 32 bits, by which each quotient is first estimated.
template <int N> struct Divisor {
    Wide<N> d;
    long shift;          // the bits of d below those of top (0 when d has no more than 32)
    std::uint64_t top;   // d / 2^shift
};

template <int N> Divisor<N> divisor_of(const Scale& s)
{
    Divisor<N> v;
    v.d = narrowed<N>(shifted_left(s.extent, 1));
    const long length = bit_length(v.d);
    v.shift = length > 32 ? length - 32 : 0;
    v.top = bits_from(v.d, v.shift);
    return v;
}

// round(n / d), ties to even; false when it is 2^31 or more, far outside
// any frame. The estimate from the top bits is within one or two of the
// quotient; the remainder, exact, puts it right.
template <int N> bool rounded_quotient(const Wide<N>& n, const Divisor<N>& d, Hundredths* out)
{
    if constexpr (N == 2) {
        // Two limbs are one 64-bit integer, and the quotient is the
        // machine's.
        const std::uint64_t n64 = bits_from(n, 0), d64 = bits_from(d.d, 0);
        std::uint64_t q = n64 / d64;
        const std::uint64_t r = n64 % d64;
        if (r > d64 - r || (r == d64 - r && (q & 1u) != 0))
            ++q;
        if (q >= (std::uint64_t{1} << 31))
            return false;
        *out = static_cast<Hundredths>(q);
        return true;
    }
    if (bit_length(n) - d.shift > 63)
        return false;
    const std::uint64_t head = bits_from(n, d.shift);
    std::uint64_t q = head / d.top;
    Wide<N> r;
    if (d.shift == 0) {
        r = wide_from<N>(head % d.top);
    } else {
        assert(q < (std::uint64_t{1} << 32) && "head below 2^63, top at least 2^31");
        Wide<N> qd = d.d;
        multiply_small(qd, static_cast<std::uint32_t>(q), N);
        for (; compare(qd, n) > 0; --q)
            qd = difference(qd, d.d);
        r = difference(n, qd);
        for (; compare(r, d.d) >= 0; ++q)
            r = difference(r, d.d);
    }
    const int half = compare(r, difference(d.d, r));   // r against d / 2
    if (half > 0 || (half == 0 && (q & 1u) != 0))
        ++q;
    if (q >= (std::uint64_t{1} << 31))
        return false;
    *out = static_cast<Hundredths>(q);
    return true;
}

// The union of the shown boxes on one axis of a view.
struct AxisPlace {
    Signed<widest_limbs> lo, hi;
    Signed<widest_limbs> sum;   // lo + hi, twice the centre
};

// The offset of a value from the centre of its axis in hundredths of a
// pixel at the scale: round(100 × room × (value − centre) / extent), ties
// to even, formed as (2 × value − sum) × 100 × room / (2 × extent).
template <int N>
bool offset(const Signed<N>& twice_value, const Signed<N>& sum, std::uint32_t room, const Divisor<N>& d, Hundredths* out)
{
    if constexpr (N == 2) {
        // Two limbs hold the picture's every integer below 2^46 (limbs_for),
        // and their products below 2^63: the machine's integers do.
        auto value = [](const Signed<2>& s) {
            const auto m = static_cast<std::int64_t>(bits_from(s.magnitude, 0));
            return s.negative ? -m : m;
        };
        const std::int64_t t = value(twice_value) - value(sum);
        const std::uint64_t n = static_cast<std::uint64_t>(t < 0 ? -t : t) * (100 * room);
        Hundredths h;
        if (!rounded_quotient(wide_from<2>(n), d, &h))
            return false;
        *out = t < 0 ? -h : h;
        return true;
    }
    Signed<N> t = minus(twice_value, sum);
    multiply_small(t.magnitude, 100 * room, N);
    Hundredths h;
    if (!rounded_quotient(t.magnitude, d, &h))
        return false;
    *out = t.negative ? -h : h;
    return true;
}

// A point's offset, which lies in its box: far below 2^31 hundredths.
using PointOffset = std::int32_t;

// The offsets of every point of a model on one axis, in limbs enough for
// the picture's unit.
template <int N>
void point_offsets_in(const ModelPoints& m, int axis, const AxisPlace& place, const Scale& scale, const Unit& u,
                      std::vector<PointOffset>* out)
{
    const Divisor<N> d = divisor_of<N>(scale);
    const Signed<N> sum{place.sum.negative, narrowed<N>(place.sum.magnitude)};
    out->resize(static_cast<std::size_t>(m.pointcount));
    for (int p = 0; p < m.pointcount; ++p) {
        Hundredths h = 0;
        bool near = offset(exact<N>(m.coordinate(p, axis), u, 1), sum, scale.room, d, &h);
        assert(near && "every point lies in its box");
        (void)near;
        (*out)[static_cast<std::size_t>(p)] = static_cast<PointOffset>(h);
    }
}

void point_offsets(const ModelPoints& m, int axis, const AxisPlace& place, const Scale& scale, const Unit& u,
                   std::vector<PointOffset>* out)
{
    switch (limbs_for(u)) {
    case 2:
        point_offsets_in<2>(m, axis, place, scale, u, out);
        break;
    case 4:
        point_offsets_in<4>(m, axis, place, scale, u, out);
        break;
    default:
        point_offsets_in<widest_limbs>(m, axis, place, scale, u, out);
    }
}

// ---- the SVG, line by line ---------------------------------------------------------

// The SVG as it is made: kept whole, or passed on to a stream whenever a
// piece of it is ready, so that a drawing of many dots never needs the
// memory of all of them at once.
struct Svg {
    std::string out;
    std::FILE* to = nullptr;
    bool failed = false;   // a write to the stream failed

    static constexpr std::size_t piece = 65536;

    void line(const std::string& s)
    {
        out += s;
        out += '\n';
        pass_on(piece);
    }
    // Writes what is made to the stream once it reaches `at_least` bytes.
    void pass_on(std::size_t at_least)
    {
        if (to == nullptr || out.size() < at_least)
            return;
        failed = failed || std::fwrite(out.data(), 1, out.size(), to) != out.size();
        out.clear();
    }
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
    Unit unit;
    Scale scale;
    Divisor<widest_limbs> divisor;
    bool shown[3];
    AxisPlace across[3], up[3];
};

Mapping mapping_of(const std::vector<Column>& columns)
{
    Mapping m{};
    std::vector<const ModelPoints*> models;
    for (const Column& c : columns)
        models.push_back(c.model);
    m.unit = unit_of(models);
    bool have_scale = false;
    for (int i = 0; i < 3; ++i) {
        m.shown[i] = false;
        for (const Column& c : columns) {
            if (!drawable(*c.model, views[i]))
                continue;
            AxisPlace* places[2] = {&m.across[i], &m.up[i]};
            int axes[2] = {views[i].h, views[i].v};
            for (int k = 0; k < 2; ++k) {
                Signed<widest_limbs> lo = exact<widest_limbs>(c.model->lo[axes[k]], m.unit);
                Signed<widest_limbs> hi = exact<widest_limbs>(c.model->hi[axes[k]], m.unit);
                if (!m.shown[i] || compare_signed(lo, places[k]->lo) < 0)
                    places[k]->lo = lo;
                if (!m.shown[i] || compare_signed(hi, places[k]->hi) > 0)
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
            Wide<widest_limbs> extent = minus(p.hi, p.lo).magnitude;
            if (is_zero(extent))
                continue;
            // room / extent below the scale's so far: room × its extent < its room × extent.
            Wide<widest_limbs> mine = extent, theirs = m.scale.extent;
            multiply_small(mine, m.scale.room, widest_limbs);
            multiply_small(theirs, rooms[k], widest_limbs);
            if (!have_scale || compare(theirs, mine) < 0) {
                m.scale = {rooms[k], extent};
                have_scale = true;
            }
        }
    }
    if (!have_scale)   // every box is a point: any scale draws them; a pixel a unit of 1
        m.scale = {1, shifted_left(wide_from<widest_limbs>(1), -m.unit.exponent)};
    m.divisor = divisor_of<widest_limbs>(m.scale);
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

// The offset from the centre of a view's axis of a coordinate, or of the
// origin (bits 0).
bool place_of(const Mapping& map, const AxisPlace& axis, std::uint32_t bits, Hundredths* out)
{
    return offset(exact<widest_limbs>(bits, map.unit, 1), axis.sum, map.scale.room, map.divisor, out);
}

// The offsets of one column's points on each axis, kept for the second
// view of the axis, which most often has the same union of boxes on it.
struct AxisOffsets {
    bool made[3] = {false, false, false};
    Signed<widest_limbs> sum[3];
    std::vector<PointOffset> offsets[3];
};

const std::vector<PointOffset>& offsets_on(AxisOffsets& cache, const ModelPoints& m, int axis, const AxisPlace& place,
                                          const Mapping& map)
{
    if (!cache.made[axis] || compare_signed(cache.sum[axis], place.sum) != 0) {
        point_offsets(m, axis, place, map.scale, map.unit, &cache.offsets[axis]);
        cache.made[axis] = true;
        cache.sum[axis] = place.sum;
    }
    return cache.offsets[axis];
}

void append_integer(std::string& out, std::int64_t n)
{
    char text[24];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, n);
    assert(r.ec == std::errc());
    out.append(text, static_cast<std::size_t>(r.ptr - text));
}

// The pixels of a view, as columns and rows from its top left corner.
struct Pixels {
    int col0, row0, col1, row1;   // the first and the last of each
};

// The occupied pixels of a view, `seen` row by row from its top left
// corner at (x, y) in whole pixels of the page, looked for within
// `within`, as the path data of their runs along the rows: the first run
// placed from the origin, each next from the end of the one before ("m5
// 0h2" five pixels on, "m-40 1h0" on the next row). A run of one pixel is
// a line of no length, which its round cap draws as a dot.
void dot_runs(Svg& svg, const std::vector<unsigned char>& seen, const Pixels& within, std::int64_t x, std::int64_t y)
{
    const int width = view_width + 1;
    assert(seen.size() == static_cast<std::size_t>(width) * (view_height + 1));
    assert(0 <= within.col0 && within.col1 <= view_width && 0 <= within.row0 && within.row1 <= view_height);
    std::int64_t at_x = 0, at_y = 0;   // the end of the last run, the origin at first
    bool first = true;
    for (int row = within.row0; row <= within.row1; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        for (int col = within.col0; col <= within.col1; ++col) {
            if (!seen[base + static_cast<std::size_t>(col)])
                continue;
            int last = col;
            while (last < within.col1 && seen[base + static_cast<std::size_t>(last) + 1])
                ++last;
            svg.out += first ? 'M' : 'm';
            append_integer(svg.out, x + col - at_x);
            svg.out += ' ';
            append_integer(svg.out, y + row - at_y);
            svg.out += 'h';
            append_integer(svg.out, last - col);
            svg.pass_on(Svg::piece);
            first = false;
            at_x = x + last;
            at_y = y + row;
            col = last;
        }
    }
}

void draw_view(Svg& svg, const Column& column, int which, Hundredths left, Hundredths top, const Mapping& map,
               AxisOffsets& cache)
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
        Hundredths dx = 0, dy = 0;
        cross = place_of(map, map.across[which], 0, &dx) && place_of(map, map.up[which], 0, &dy);
        ox = mid_x + dx;
        oy = mid_y - dy;
        cross = cross && inside(Rect{ox - 500, oy - 500, ox + 500, oy + 500}, frame);
        if (cross)
            taken.push_back(Rect{ox - 500, oy - 500, ox + 500, oy + 500});
        Hundredths x[2], y[2];
        const std::uint32_t corner_h[2] = {m.lo[view.h], m.hi[view.h]}, corner_v[2] = {m.lo[view.v], m.hi[view.v]};
        for (int k = 0; k < 2; ++k) {
            bool near = place_of(map, map.across[which], corner_h[k], &dx) && place_of(map, map.up[which], corner_v[k], &dy);
            assert(near && "a box lies in its frame");
            (void)near;
            x[k] = mid_x + dx;
            y[k] = mid_y - dy;
        }
        box = Rect{x[0], y[1], x[1], y[0]};   // y grows downwards, z and y upwards
        taken.push_back(inflated(box, 300));   // the box, its stroke and the dots on it

        // One dot per pixel, and all the dots of a view one path: a round
        // cap on each run of occupied pixels along a row, so that neither the
        // elements nor the bytes of a dense model grow with its points.
        std::vector<unsigned char> seen(static_cast<std::size_t>(view_width + 1) * (view_height + 1), 0);
        const std::vector<PointOffset>& across = offsets_on(cache, m, view.h, map.across[which], map);
        const std::vector<PointOffset>& up = offsets_on(cache, m, view.v, map.up[which], map);
        // The pixel of a place in the view: the nearest, a half up.
        auto col_of = [&](Hundredths cx) { return static_cast<int>((cx - left + 50) / 100); };
        auto row_of = [&](Hundredths cy) { return static_cast<int>((cy - top + 50) / 100); };
        for (std::size_t p = 0; p < across.size(); ++p) {
            Hundredths cx = mid_x + across[p], cy = mid_y - up[p];
            // Every point lies in its box, and the box in the frame.
            assert(box.x0 <= cx && cx <= box.x1 && box.y0 <= cy && cy <= box.y1);
            const int col = col_of(cx), row = row_of(cy);
            assert(0 <= col && col <= view_width && 0 <= row && row <= view_height);
            seen[static_cast<std::size_t>(row) * (view_width + 1) + static_cast<std::size_t>(col)] = 1;
        }
        svg.out += "<path class=\"points\" fill=\"none\"";
        svg.out += attribute("stroke", colour_of(column.role));
        svg.out += " stroke-width=\"3.2\" stroke-linecap=\"round\" d=\"";
        assert(left % 100 == 0 && top % 100 == 0 && "a view's pixels lie on whole pixels of the page");
        dot_runs(svg, seen, Pixels{col_of(box.x0), row_of(box.y0), col_of(box.x1), row_of(box.y1)}, left / 100, top / 100);
        svg.line("\"/>");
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
        std::string label = std::string(preview_text::dimensions[a]) + " " + extent_text(m, a);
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

void draw(Svg& svg, const std::vector<Column>& columns)
{
    const Mapping map = mapping_of(columns);
    const int n = static_cast<int>(columns.size());
    const int width = n * (view_width + gap) + gap;
    const int legend_top = column_header + 3 * (view_height + gap);
    const int height = legend_top + legend_height + bottom_margin;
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
        AxisOffsets cache;
        for (int j = 0; j < 3; ++j)
            draw_view(svg, c, j, left, px(column_header + j * (view_height + gap)), map, cache);
        svg.line("</g>");
    }
    draw_legend(svg, columns, px(legend_top));
    svg.line("</svg>");
}

} // namespace

std::string render_views(const std::vector<Column>& columns)
{
    Svg svg;
    draw(svg, columns);
    return std::move(svg.out);
}

bool write_views(const std::vector<Column>& columns, std::FILE* to)
{
    Svg svg;
    svg.to = to;
    svg.out.reserve(2 * Svg::piece);
    draw(svg, columns);
    svg.pass_on(0);
    return !svg.failed;
}
