#include "model_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console_text.h"
#include "fp_check.h"
#include "run_state.h"

namespace {

// 64 KiB of whole point records: the scan and the rescale move the point
// block through this one buffer, a few dozen reads for the largest file
// instead of a seek and three reads per point.
constexpr int chunk_records = 65536 / point_record_size;
unsigned char chunk[chunk_records * point_record_size];

const char* file_name() { return RS.argv[1]; }

[[noreturn]] void cant_read() { end_run(1, stdout, text::cant_read, file_name()); }
[[noreturn]] void cant_write() { end_run(1, stdout, text::cant_write, file_name()); }

void seek_to(long position)
{
    if (std::fseek(RS.FH, position, SEEK_SET) != 0)
        cant_read();
}

void read_exactly(unsigned char* buf, std::size_t n)
{
    if (std::fread(buf, 1, n, RS.FH) != n)
        cant_read();
}

std::int16_t load_int16(const unsigned char* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

std::uint32_t load_bits(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float load_float(const unsigned char* p) { return fp_from_bits(load_bits(p)); }

void store_bits(unsigned char* p, std::uint32_t bits)
{
    p[0] = static_cast<unsigned char>(bits);
    p[1] = static_cast<unsigned char>(bits >> 8);
    p[2] = static_cast<unsigned char>(bits >> 16);
    p[3] = static_cast<unsigned char>(bits >> 24);
}

// The number of records in the chunk that starts at record first.
int chunk_size(std::int32_t first)
{
    return static_cast<int>(std::min<std::int32_t>(chunk_records, RS.pointcount - first));
}

void read_chunk(std::int32_t first, int n)
{
    seek_to(point_position(RS.polycount, first));
    read_exactly(chunk, static_cast<std::size_t>(n) * point_record_size);
}

// The tails of the records go back with their chunk, with the bytes they
// had. The flush makes a failing write show here, as a write.
void write_chunk(std::int32_t first, int n)
{
    std::size_t bytes = static_cast<std::size_t>(n) * point_record_size;
    seek_to(point_position(RS.polycount, first));
    if (std::fwrite(chunk, 1, bytes, RS.FH) != bytes || std::fflush(RS.FH) != 0)
        cant_write();
}

// The header and the file's length are checked before anything else is
// printed or written: a file shorter than its counts say is refused, not
// half read.
void read_header()
{
    if (std::fseek(RS.FH, 0, SEEK_END) != 0)
        cant_read();
    long length = std::ftell(RS.FH);
    if (length < 0)
        cant_read();
    if (length < header_size)
        end_run(1, stdout, text::no_header, file_name());
    unsigned char header[header_size];
    seek_to(0);
    read_exactly(header, sizeof header);
    RS.polycount = load_int16(header);
    RS.pointcount = load_int16(header + 2);
    if (RS.polycount < 0 || RS.pointcount < 0)
        end_run(1, stdout, text::negative_count, file_name());
    long need = header_size + static_cast<long>(RS.polycount) * polygon_record_size +
                static_cast<long>(RS.pointcount) * point_record_size;
    if (length < need)
        end_run(1, stdout, text::too_short, file_name(), RS.polycount, RS.pointcount);
}

// The six tests in their order; equal values change nothing, and a bound
// that changes takes the coordinate's bits.
void widen_bounds(float x, float y, float z)
{
    if (fp_less(x, RS.Xmin))
        RS.Xmin = x;
    if (fp_less(y, RS.Ymin))
        RS.Ymin = y;
    if (fp_less(z, RS.Zmin))
        RS.Zmin = z;
    if (fp_less(RS.Xmax, x))
        RS.Xmax = x;
    if (fp_less(RS.Ymax, y))
        RS.Ymax = y;
    if (fp_less(RS.Zmax, z))
        RS.Zmax = z;
}

// Multiplies the coordinates of the n records in the buffer by the factors.
void scale_chunk(int n)
{
    for (int r = 0; r < n; ++r) {
        unsigned char* p = chunk + r * point_record_size;
        store_bits(p, fp_scale_bits(load_bits(p), RS.xScale));
        store_bits(p + 4, fp_scale_bits(load_bits(p + 4), RS.yScale));
        store_bits(p + 8, fp_scale_bits(load_bits(p + 8), RS.zScale));
    }
}

} // namespace

std::int32_t point_position(std::int16_t polycount, std::int32_t i)
{
    return static_cast<std::int32_t>(polycount) * polygon_record_size + i * point_record_size +
           header_size;
}

void open_model()
{
    RS.FH = std::fopen(file_name(), "rb+");
    if (RS.FH == nullptr)
        end_run(1, stdout, text::cant_open, file_name());
    // The chunk buffer is the only buffer the point block needs: without a
    // stream buffer of its own, each chunk is one read or one write.
    if (std::setvbuf(RS.FH, nullptr, _IONBF, 0) != 0)
        cant_read();
}

void get_dimensions()
{
    read_header();
    for (std::int32_t first = 0; first < RS.pointcount; first += chunk_records) {
        int n = chunk_size(first);
        read_chunk(first, n);
        for (int r = 0; r < n; ++r) {
            const unsigned char* p = chunk + r * point_record_size;
            float x = load_float(p), y = load_float(p + 4), z = load_float(p + 8);
            if (first + r == 0) {
                RS.Xmin = RS.Xmax = x;
                RS.Ymin = RS.Ymax = y;
                RS.Zmin = RS.Zmax = z;
            } else {
                widen_bounds(x, y, z);
            }
        }
    }
}

void format_bound(char* out, float v)
{
    const int size = 64;
    if (std::isinf(v))
        std::snprintf(out, size, text::bound_special, std::signbit(v) ? "-INF" : "+INF");
    else if (std::isnan(v))
        std::snprintf(out, size, text::bound_special, std::signbit(v) ? "-NAN" : "+NAN");
    else
        std::snprintf(out, size, text::bound_format, static_cast<double>(v));
}

void print_bounds()
{
    char lo[64], hi[64];
    std::fputs(text::report_gap, stdout);
    format_bound(lo, RS.Xmin);
    format_bound(hi, RS.Xmax);
    std::printf(text::report_x, lo, hi);
    format_bound(lo, RS.Ymin);
    format_bound(hi, RS.Ymax);
    std::printf(text::report_y, lo, hi);
    format_bound(lo, RS.Zmin);
    format_bound(hi, RS.Zmax);
    std::printf(text::report_z, lo, hi);
}

void rescale_points()
{
    // Pass one forms every product and writes nothing, so that a fault
    // ends the run with the file exactly as it was. Pass two forms the same
    // products, which cannot fault now, and writes them; its reads come
    // from the page cache.
    for (bool write : {false, true}) {
        for (std::int32_t first = 0; first < RS.pointcount; first += chunk_records) {
            int n = chunk_size(first);
            read_chunk(first, n);
            scale_chunk(n);
            if (write)
                write_chunk(first, n);
        }
    }
}

void close_model()
{
    std::FILE* fh = RS.FH;
    RS.FH = nullptr;
    if (std::fclose(fh) != 0)
        cant_write();
}
