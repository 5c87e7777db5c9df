// SPDX-License-Identifier: MIT
#include "model_points.h"

#include <cstdio>
#include <memory>

#include "console_text.h"
#include "decimal.h"
#include "files.h"
#include "float_bits.h"
#include "fp_check.h"
#include "model_file/bounds_scan.h"
#include "model_file/layout.h"
#include "platform.h"
#include "printed.h"
#include "run_state.h"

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

// The bounds by kaldofen's own scan over the records, given as the
// host-order words of each: the scan keeps its results in the run record,
// which the preview borrows for the length of the call. A NaN in a file of
// two or more points would end the process there ("Domain"), so such a file
// is told apart beforehand and not scanned.
void scan_bounds(std::vector<std::uint32_t>& words, ModelPoints* m)
{
    for (std::size_t i = 0; m->pointcount > 1 && i < m->coordinates.size(); ++i)
        if (fp_is_nan(m->coordinates[i])) {
            m->nan_scanned = true;
            return;
        }
    RunState saved = RS;
    RS.pointcount = m->pointcount;
    scan_point_records(words.data());
    const float* lo[3] = {&RS.Xmin, &RS.Ymin, &RS.Zmin};
    const float* hi[3] = {&RS.Xmax, &RS.Ymax, &RS.Zmax};
    for (int a = 0; a < 3; ++a) {
        m->lo[a] = fp_bits(*lo[a]);
        m->hi[a] = fp_bits(*hi[a]);
    }
    RS = saved;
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
    if (length < 0) {
        *refusal = message(text::cant_read, name);
        return false;
    }
    if (length < header_size) {
        *refusal = message(text::no_header, name);
        return false;
    }
    unsigned char header[header_size];
    if (!seek_file(fh.get(), 0, SEEK_SET) || std::fread(header, 1, sizeof header, fh.get()) != sizeof header) {
        *refusal = message(text::cant_read, name);
        return false;
    }
    m.polycount = header_count(header + polycount_offset);
    m.pointcount = header_count(header + pointcount_offset);
    if (m.polycount < 0 || m.pointcount < 0) {
        *refusal = message(text::negative_count, name);
        return false;
    }
    if (length < end_of_points(m.polycount, m.pointcount)) {
        *refusal = message(text::too_short, name, m.polycount, m.pointcount);
        return false;
    }
    const std::int64_t start = point_position(m.polycount, 0);
    const std::size_t bytes = static_cast<std::size_t>(m.pointcount) * point_record_size;
    std::vector<unsigned char> block(bytes);
    if (bytes > 0 && (!seek_file(fh.get(), start, SEEK_SET) || std::fread(block.data(), 1, bytes, fh.get()) != bytes)) {
        *refusal = message(text::cant_read, name);
        return false;
    }
    const std::size_t words_per_point = words_per_record, axes = coordinate_words;
    std::vector<std::uint32_t> words(static_cast<std::size_t>(m.pointcount) * words_per_point);
    m.coordinates.resize(static_cast<std::size_t>(m.pointcount) * axes);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = load_word(&block[i * 4]);
    for (std::size_t p = 0; p < static_cast<std::size_t>(m.pointcount); ++p)
        for (std::size_t a = 0; a < axes; ++a)
            m.coordinates[p * axes + a] = words[p * words_per_point + a];
    scan_bounds(words, &m);
    *out = std::move(m);
    return true;
}

std::string bound_text(std::uint32_t bits)
{
    const bool negative = (bits & fp_sign_bit) != 0;
    if ((bits & fp_magnitude_mask) == fp_infinity_bits)
        return negative ? "-INF" : "+INF";
    if ((bits & fp_magnitude_mask) > fp_infinity_bits)
        return negative ? "-NAN" : "+NAN";
    return fixed_text(dyadic_of_single(bits), 10);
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
