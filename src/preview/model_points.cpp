// SPDX-License-Identifier: MIT
#include "model_points.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>

#include "console_text.h"
#include "extended.h"
#include "float_bits.h"
#include "fp_check.h"
#include "model_file/bounds_report.h"
#include "model_file/bounds_scan.h"
#include "model_file/header.h"
#include "model_file/layout.h"
#include "platform.h"
#include "printed.h"

namespace {

// kaldofen's message, without the line feed that begins its texts on the
// standard output: the preview says it on the standard error.
template <typename... Args> std::string message(const char* format, Args... args)
{
    return printed(format + 1, args...);
}

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::uint32_t load_word(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool read_at_start(void* stream, unsigned char* bytes)
{
    std::FILE* fh = static_cast<std::FILE*>(stream);
    return seek_file(fh, 0, SEEK_SET) && std::fread(bytes, 1, header_size, fh) == header_size;
}

// The bounds by kaldofen's own scan over the records, given as the
// host-order words of each, as one chunk. What a NaN means for a picture
// is the preview's to say: it draws no bounds.
void scan_bounds(const std::vector<std::uint32_t>& words, ModelPoints* m)
{
    BoundsScan scan(m->pointcount);
    if (m->pointcount > 0)
        scan.take(words.data(), m->pointcount);
    const ScanFindings found = scan.finish();
    m->nan_scanned = found.nan_met;
    for (int a = 0; a < coordinate_words; ++a) {
        m->lo[a] = found.nan_met ? 0 : found.lo[a];
        m->hi[a] = found.nan_met ? 0 : found.hi[a];
    }
}

} // namespace

bool read_model_points(const char* name, ModelPoints* out, std::string* refusal)
{
    ModelPoints m;
    m.name = name;
    std::unique_ptr<std::FILE, Closer> fh(open_for_reading(name));
    if (!fh) {
        *refusal = message(text::cant_open, name);
        return false;
    }
    std::int64_t length = seek_file(fh.get(), 0, SEEK_END) ? file_position(fh.get()) : -1;
    Header header{};
    HeaderCheck check = check_header(length, read_at_start, fh.get(), &header);
    if (check != HeaderCheck::fine) {
        *refusal = message(header_refusal(check), name, header.polycount, header.pointcount);
        return false;
    }
    m.polycount = header.polycount;
    m.pointcount = header.pointcount;
    const std::int64_t start = point_position(m.polycount, 0);
    const std::size_t records = static_cast<std::size_t>(m.pointcount);
    // The point block read as it lies, then each word put into host order
    // in its place.
    std::vector<std::uint32_t> words(records * words_per_record);
    const std::size_t bytes = words.size() * sizeof(std::uint32_t);
    static_assert(sizeof(std::uint32_t) * words_per_record == point_record_size, "a record is its words");
    if (bytes > 0 && (!seek_file(fh.get(), start, SEEK_SET) || std::fread(words.data(), 1, bytes, fh.get()) != bytes)) {
        *refusal = message(text::cant_read, name);
        return false;
    }
    for (std::uint32_t& w : words) {
        unsigned char b[4];
        std::memcpy(b, &w, sizeof b);
        w = load_word(b);
    }
    m.coordinates.resize(records * coordinate_words);
    for (std::size_t p = 0; p < records; ++p)
        for (std::size_t a = 0; a < coordinate_words; ++a)
            m.coordinates[p * coordinate_words + a] = words[p * words_per_record + a];
    scan_bounds(words, &m);
    *out = std::move(m);
    return true;
}

std::string bound_text(std::uint32_t bits)
{
    char padded[bound_text_size];
    format_bound(padded, sizeof padded, bits);
    const char* start = padded;
    while (*start == ' ')
        ++start;
    return start;
}

std::string coordinate_text(std::uint32_t bits)
{
    if (fp_is_nan(bits))
        return preview_text::not_a_number;
    if ((bits & fp_magnitude_mask) == fp_infinity_bits)
        return (bits & fp_sign_bit) != 0 ? preview_text::minus_infinity : preview_text::infinity;
    return printed(preview_text::number, static_cast<double>(fp_from_bits(bits)));
}

std::string extent_text(const ModelPoints& m, int a)
{
    assert(finite_bits(m.lo[a]) && finite_bits(m.hi[a]));
    const std::uint64_t bits = extended_to_double_bits(extended_difference(extended_from_bits(m.hi[a]), extended_from_bits(m.lo[a])));
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return printed(preview_text::number, v);
}

std::string report_line(const ModelPoints& m, int a)
{
    return bound_text(m.lo[a]) + " <= " + "xyz"[a] + " <= " + bound_text(m.hi[a]);
}

std::string axis_problem(const ModelPoints& m, int a)
{
    const char name = "xyz"[a];
    const std::uint32_t lo = m.lo[a], hi = m.hi[a];
    if (fp_is_nan(lo) || fp_is_nan(hi))
        return printed(preview_text::bound_nan, name);
    if (!finite_bits(lo) && lo == hi)
        return printed(preview_text::bounds_both, name, bound_text(lo).c_str());
    if (!finite_bits(lo) || !finite_bits(hi))
        return printed(preview_text::extent_infinite, name);
    return std::string();
}
