// SPDX-License-Identifier: MIT
#include "model_points.h"

#include <algorithm>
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
#include "model_file/point_block.h"
#include "platform.h"
#include "printed.h"

namespace {

// kaldofen's message, without the line feed that begins its texts on the
// standard output: the preview says it on the standard error.
template <typename... Args> std::string message(const char* format, Args... args)
{
    // Drops exactly one character, so a format passed here must begin with that line feed; any
    // other text would lose its first letter.
    return printed(format + 1, args...);
}

// Lets the unique_ptr below close the file on every return path, refusals included. The result of
// fclose is ignored, as the stream is only read.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Takes the lowest byte first whatever the host's order: bytes 00 00 80 3f give 0x3f800000, which
// is 1.0. The casts come before the shifts because a byte promoted to int could overflow when
// shifted by 24.
std::uint32_t load_word(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The callback that check_header gets for fetching the header. `bytes` must have room for
// header_size bytes, and a short read counts as a failure.
bool read_at_start(void* stream, unsigned char* bytes)
{
    std::FILE* fh = static_cast<std::FILE*>(stream);
    return seek_file(fh, 0, SEEK_SET) && std::fread(bytes, 1, header_size, fh) == header_size;
}

// The bounds that kaldofen's own scan found. What a NaN means for a
// picture is the preview's to say: it draws no bounds.
void keep_bounds(const ScanFindings& found, ModelPoints* m)
{
    // After a NaN the bounds are set to zero, so only nan_scanned tells this case from a model
    // whose bounds really are 0.
    m->nan_scanned = found.nan_met;
    for (int a = 0; a < coordinate_words; ++a) {
        m->lo[a] = found.nan_met ? 0 : found.lo[a];
        m->hi[a] = found.nan_met ? 0 : found.hi[a];
    }
}

} // namespace

// Everything is gathered in a local ModelPoints and moved to *out at the very end, so a refusal at
// any step leaves *out as it was.
bool read_model_points(const char* name, ModelPoints* out, std::string* refusal)
{
    ModelPoints m;
    m.name = name;
    std::unique_ptr<std::FILE, Closer> fh(open_for_reading(name));
    if (!fh) {
        *refusal = message(text::cant_open, name);
        return false;
    }
    // A failed seek is turned into length -1 and left to check_header to judge.
    std::int64_t length = seek_file(fh.get(), 0, SEEK_END) ? file_position(fh.get()) : -1;
    // Zeroed first, because the refusal passes both counts to the message whichever check failed.
    Header header{};
    HeaderCheck check = check_header(length, read_at_start, fh.get(), &header);
    if (check != HeaderCheck::fine) {
        *refusal = message(header_refusal(check), name, header.polycount, header.pointcount);
        return false;
    }
    m.polycount = header.polycount;
    m.pointcount = header.pointcount;
    // The point block chunk by chunk, as kaldofen reads it, through one
    // buffer of the point block's chunk size: each chunk's words put into
    // host order in place, its coordinates kept, and the chunk fed to
    // kaldofen's scan.
    const std::size_t records = static_cast<std::size_t>(m.pointcount);
    static_assert(sizeof(std::uint32_t) * words_per_record == point_record_size, "a record is its words");
    std::vector<std::uint32_t> chunk(static_cast<std::size_t>(chunk_records) * words_per_record);
    m.coordinates.resize(records * coordinate_words);
    BoundsScan scan(m.pointcount);
    if (records > 0 && !seek_file(fh.get(), point_position(m.polycount, 0), SEEK_SET)) {
        *refusal = message(text::cant_read, name);
        return false;
    }
    // The last chunk may be short: with chunks of 100 records, 250 records would be read as 100,
    // 100 and 50.
    for (std::size_t first = 0; first < records; first += static_cast<std::size_t>(chunk_records)) {
        const std::size_t n = std::min(records - first, static_cast<std::size_t>(chunk_records));
        const std::size_t bytes = n * point_record_size;
        if (std::fread(chunk.data(), 1, bytes, fh.get()) != bytes) {
            *refusal = message(text::cant_read, name);
            return false;
        }
        for (std::size_t i = 0; i < n * words_per_record; ++i) {
            unsigned char b[4];
            std::memcpy(b, &chunk[i], sizeof b);
            chunk[i] = load_word(b);
        }
        // `first` counts the records of earlier chunks, so the y of record 1 in the first chunk
        // lands at index 4. Other words of a record are not kept.
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t a = 0; a < coordinate_words; ++a)
                m.coordinates[(first + p) * coordinate_words + a] = chunk[p * words_per_record + a];
        // The scan must see the words after their conversion to host order, and the chunks in
        // record order.
        scan.take(chunk.data(), static_cast<int>(n));
    }
    keep_bounds(scan.finish(), &m);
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
    // Tested before infinity, and without looking at the sign: every NaN gives the same text,
    // payload or not.
    if (fp_is_nan(bits))
        return preview_text::not_a_number;
    if ((bits & fp_magnitude_mask) == fp_infinity_bits)
        return (bits & fp_sign_bit) != 0 ? preview_text::minus_infinity : preview_text::infinity;
    return printed(preview_text::number, static_cast<double>(fp_from_bits(bits)));
}

std::string extent_text(const ModelPoints& m, int a)
{
    // Callers must first see axis_problem return an empty text for this axis; with NDEBUG defined
    // nothing here checks it.
    assert(finite_bits(m.lo[a]) && finite_bits(m.hi[a]));
    // The difference is taken in extended format because it can exceed single precision: from
    // -3e38 to 3e38 is 6e38, beyond the largest float of about 3.4e38.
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
    // NaN goes first, since finite_bits is false for it too and the tests below would call it
    // infinite.
    if (fp_is_nan(lo) || fp_is_nan(hi))
        return printed(preview_text::bound_nan, name);
    // Equal bits mean the same infinity twice. Bounds of -INF and +INF differ and fall through to
    // the infinite extent.
    if (!finite_bits(lo) && lo == hi)
        return printed(preview_text::bounds_both, name, bound_text(lo).c_str());
    if (!finite_bits(lo) || !finite_bits(hi))
        return printed(preview_text::extent_infinite, name);
    // An extent of zero passes as finite, so a caller that divides by the extent has to test for
    // it separately.
    return std::string();
}
