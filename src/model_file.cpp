#include "model_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console_text.h"
#include "fp_check.h"
#include "platform.h"
#include "run_state.h"
#include "standard_streams.h"

namespace {

// 64 KiB of whole point records, held as 32-bit words, six a record: the
// scan and the rescale move the point block through this one buffer, a
// dozen reads for the largest file instead of a seek and three reads per
// point.
constexpr int words_per_record = point_record_size / 4;
constexpr int chunk_records = 65536 / point_record_size;
std::uint32_t chunk[chunk_records * words_per_record];

unsigned char* chunk_bytes() { return reinterpret_cast<unsigned char*>(chunk); }

// The file is little-endian; on a big-endian host the coordinates are
// turned around after a read and back before a write. The record tails
// are never looked at and keep their bytes.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool host_big_endian = true;
#else
constexpr bool host_big_endian = false;
#endif

void swap_coordinates(int n)
{
    if (!host_big_endian)
        return;
    for (int i = 0; i < n * words_per_record; i += words_per_record)
        for (int j = 0; j < 3; ++j) {
            std::uint32_t w = chunk[i + j];
            chunk[i + j] = w >> 24 | (w >> 8 & 0xff00u) | (w << 8 & 0xff0000u) | w << 24;
        }
}

const char* file_name() { return RS.argv[1]; }

// Once the first byte of the file may have changed, every failure says
// the file could not be written: a status 1 with any other message means
// the file is as it was.
bool writing_started;

[[noreturn]] void cant_write() { end_run(1, stdout, text::cant_write, file_name()); }

[[noreturn]] void cant_read()
{
    if (writing_started)
        cant_write();
    end_run(1, stdout, text::cant_read, file_name());
}

void seek_to(std::int64_t position)
{
    if (!seek_file(RS.FH, position, SEEK_SET))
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

// The number of records in the chunk that starts at record first.
int chunk_size(std::int32_t first)
{
    return static_cast<int>(std::min<std::int32_t>(chunk_records, RS.pointcount - first));
}

std::size_t chunk_bytes_for(int n) { return static_cast<std::size_t>(n) * point_record_size; }

// Reads the next n records from where the stream stands.
void read_chunk(int n)
{
    read_exactly(chunk_bytes(), chunk_bytes_for(n));
    swap_coordinates(n);
}

std::int64_t end_of_points()
{
    return point_position(RS.polycount, 0) + static_cast<std::int64_t>(RS.pointcount) * point_record_size;
}

// The last moment at which the run may still end with the file as it
// was. A file-size limit below the end of the point block would stop the
// writes partway, so it is a can't-write now. From here on the run is not
// cut short by an interrupt, a termination or a closed pipe: the writes
// take a millisecond, and a run that stops among them leaves a file that
// is half scaled, which no later run can tell or mend.
void begin_writing()
{
    if (!within_file_size_limit(end_of_points()))
        cant_write();
    shield_writing_pass();
    writing_started = true;
}

// Writes the n records of the buffer back over the ones just read, tails
// included with the bytes they had. The flush makes a failing write show
// here, as a write, and lets the next read follow.
void write_chunk_back(int n)
{
    std::size_t bytes = chunk_bytes_for(n);
    if (!seek_file(RS.FH, -static_cast<std::int64_t>(bytes), SEEK_CUR))
        cant_read();
    swap_coordinates(n);
    if (!writing_started)
        begin_writing();
    if (std::fwrite(chunk_bytes(), 1, bytes, RS.FH) != bytes || std::fflush(RS.FH) != 0)
        cant_write();
    run_point(RunPoint::chunk_written);
}

void seek_to_points() { seek_to(point_position(RS.polycount, 0)); }

// The header and the file's length are checked before anything else is
// printed or written: a file shorter than its counts say is refused, not
// half read.
void read_header()
{
    if (!seek_file(RS.FH, 0, SEEK_END))
        cant_read();
    std::int64_t length = file_position(RS.FH);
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
    if (length < end_of_points())
        end_run(1, stdout, text::too_short, file_name(), RS.polycount, RS.pointcount);
}

// The scan of one chunk: the first four words of each record, x, y, z and
// a word of the tail, as one vector of four lanes, and lane-wise min and
// max, which GCC and Clang make vector instructions where the target has
// them and plain ones where it has not. The tail lane's results are never
// used.
typedef float Floats __attribute__((vector_size(16)));
typedef std::int32_t Ints __attribute__((vector_size(16)));

struct Lanes {
    Floats lo, hi, least_magnitude;
    Ints nan;
};

Floats splat(std::uint32_t bits)
{
    float v = fp_from_bits(bits);
    return Floats{v, v, v, v};
}

// Values that every lane's first coordinate replaces.
Lanes neutral_lanes()
{
    return Lanes{splat(fp_infinity_bits), splat(fp_infinity_bits | fp_sign_bit), splat(fp_infinity_bits),
                 Ints{0, 0, 0, 0}};
}

// Ordered comparisons of values that are no NaN (a NaN is only flagged
// here, and ends the run after the chunk), so the order of the records
// does not change the values found; only the sign of a zero bound depends
// on it, and first_zero settles that. Accumulator first: lo < v ? lo : v
// is one minps into lo; it differs from v < lo ? v : lo only for a NaN
// and in which of two equal zeros it keeps.
inline void widen(Lanes& a, const std::uint32_t* record)
{
    const std::int32_t mask = static_cast<std::int32_t>(fp_magnitude_mask);
    const std::int32_t inf = static_cast<std::int32_t>(fp_infinity_bits);
    const Ints magnitude_bits = {mask, mask, mask, mask};
    const Ints infinity = {inf, inf, inf, inf};
    Ints bits;
    std::memcpy(&bits, record, sizeof bits);
    Floats v = (Floats)bits;
    a.lo = a.lo < v ? a.lo : v;
    a.hi = a.hi > v ? a.hi : v;
    Ints m = bits & magnitude_bits;
    Floats mv = (Floats)m;
    a.least_magnitude = a.least_magnitude < mv ? a.least_magnitude : mv;
    a.nan |= m > infinity;
}

// Two sets of accumulators, for even and odd records, so that each
// min and max waits on the one before it half as often; joined at the end
// (the values are the same whichever set found them).
Lanes scan_lanes(int n)
{
    Lanes a = neutral_lanes(), b = neutral_lanes();   // locals, so that they stay in registers
    int r = 0;
    for (; r + 1 < n; r += 2) {
        widen(a, chunk + r * words_per_record);
        widen(b, chunk + (r + 1) * words_per_record);
    }
    if (r < n)
        widen(a, chunk + r * words_per_record);
    return Lanes{a.lo < b.lo ? a.lo : b.lo, a.hi > b.hi ? a.hi : b.hi,
                 a.least_magnitude < b.least_magnitude ? a.least_magnitude : b.least_magnitude,
                 a.nan | b.nan};
}

// What the scan keeps for one axis over the whole file.
struct AxisScan {
    float lo, hi;
    std::uint32_t first_zero;   // the bits of the first zero, once summary.zero is set
    AxisSummary summary;
};

AxisScan scans[3];

// The first zero on axis a in the chunk, in record order.
std::uint32_t first_zero_in_chunk(int a, int n)
{
    for (int r = 0; r < n; ++r) {
        std::uint32_t w = chunk[r * words_per_record + a];
        if ((w & fp_magnitude_mask) == 0)
            return w;
    }
    return 0;
}

// The largest finite magnitude on axis a in the chunk, given the
// magnitudes of its bounds there: looked at record by record only when an
// infinity hides it.
std::uint32_t finite_max_in_chunk(int a, int n, std::uint32_t lo, std::uint32_t hi)
{
    if (lo != fp_infinity_bits && hi != fp_infinity_bits)
        return std::max(lo, hi);
    std::uint32_t most = 0;
    for (int r = 0; r < n; ++r) {
        std::uint32_t m = chunk[r * words_per_record + a] & fp_magnitude_mask;
        if (m < fp_infinity_bits)
            most = std::max(most, m);
    }
    return most;
}

void merge_chunk(const Lanes& l, int n)
{
    for (int a = 0; a < 3; ++a) {
        AxisScan& s = scans[a];
        float lo = l.lo[a], hi = l.hi[a], least = l.least_magnitude[a];
        s.summary.nan = s.summary.nan || l.nan[a] != 0;
        if (s.summary.nan)
            continue;   // the run ends at the end of this chunk
        s.lo = lo < s.lo ? lo : s.lo;
        s.hi = hi > s.hi ? hi : s.hi;
        if (least == 0 && !s.summary.zero) {
            s.summary.zero = true;
            s.first_zero = first_zero_in_chunk(a, n);
        }
        std::uint32_t lo_bits = fp_bits(lo) & fp_magnitude_mask, hi_bits = fp_bits(hi) & fp_magnitude_mask;
        s.summary.infinity = s.summary.infinity || lo_bits == fp_infinity_bits || hi_bits == fp_infinity_bits;
        s.summary.finite_max = std::max(s.summary.finite_max, finite_max_in_chunk(a, n, lo_bits, hi_bits));
    }
}

// A bound that is a zero has the sign of the first zero that set it: the
// bound took the first zero's bits and no later zero compared below or
// above it.
float bound_value(const AxisScan& s, float v)
{
    return v == 0 ? fp_from_bits(s.first_zero) : v;
}

void start_scans()
{
    for (AxisScan& s : scans) {
        s.lo = fp_from_bits(fp_infinity_bits);
        s.hi = fp_from_bits(fp_infinity_bits | fp_sign_bit);
        s.first_zero = 0;
        s.summary = AxisSummary{0, false, false, false};
    }
}

void set_bounds()
{
    RS.Xmin = bound_value(scans[0], scans[0].lo);
    RS.Ymin = bound_value(scans[1], scans[1].lo);
    RS.Zmin = bound_value(scans[2], scans[2].lo);
    RS.Xmax = bound_value(scans[0], scans[0].hi);
    RS.Ymax = bound_value(scans[1], scans[1].hi);
    RS.Zmax = bound_value(scans[2], scans[2].hi);
}

// A file of one point compares nothing: its bounds are its coordinates,
// bit for bit, whatever they are.
void single_point_bounds()
{
    float* lo[3] = {&RS.Xmin, &RS.Ymin, &RS.Zmin};
    float* hi[3] = {&RS.Xmax, &RS.Ymax, &RS.Zmax};
    for (int a = 0; a < 3; ++a) {
        std::uint32_t w = chunk[a];
        std::memcpy(lo[a], &w, sizeof w);
        std::memcpy(hi[a], &w, sizeof w);
        std::uint32_t m = w & fp_magnitude_mask;
        scans[a].summary = AxisSummary{m < fp_infinity_bits ? m : 0u, m == 0, m == fp_infinity_bits,
                                       m > fp_infinity_bits};
    }
}

// Takes the point block chunk by chunk in record order: reads each chunk
// into the buffer, hands its record count to work, and with write_back
// writes the chunk back where it was before the next is read.
void each_chunk(void (*work)(int n), bool write_back)
{
    seek_to_points();
    for (std::int32_t first = 0; first < RS.pointcount; first += chunk_records) {
        int n = chunk_size(first);
        read_chunk(n);
        run_point(RunPoint::chunk_read);
        work(n);
        if (write_back)
            write_chunk_back(n);
    }
}

// The scan of one chunk. In a file of two or more points every coordinate
// meets an ordered comparison, a NaN included: the first NaN ends the run
// before the next chunk is read.
void scan_chunk(int n)
{
    if (RS.pointcount == 1) {
        single_point_bounds();
        return;
    }
    merge_chunk(scan_lanes(n), n);
    if (scans[0].summary.nan || scans[1].summary.nan || scans[2].summary.nan)
        fp_fault(text::fp_domain);
}

// The products of the chunk checked one by one in record order, x before
// y before z: the first fault ends the run.
void scale_checked(int n)
{
    for (int i = 0; i < n * words_per_record; i += words_per_record) {
        chunk[i] = fp_scale_bits(chunk[i], RS.xScale);
        chunk[i + 1] = fp_scale_bits(chunk[i + 1], RS.yScale);
        chunk[i + 2] = fp_scale_bits(chunk[i + 2], RS.zScale);
    }
}

// The products of the chunk when every one is plain (fp_scale_is_plain).
void scale_plain(int n)
{
    const float fx = RS.xScale, fy = RS.yScale, fz = RS.zScale;
    for (int i = 0; i < n * words_per_record; i += words_per_record) {
        chunk[i] = fp_plain_product(chunk[i], fx);
        chunk[i + 1] = fp_plain_product(chunk[i + 1], fy);
        chunk[i + 2] = fp_plain_product(chunk[i + 2], fz);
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
    writing_started = false;
    RS.FH = open_for_update(file_name());
    if (RS.FH == nullptr)
        end_run(1, stdout, text::cant_open, file_name());
    // The chunk buffer is the only buffer the point block needs: without a
    // stream buffer of its own, each chunk is one read or one write.
    if (std::setvbuf(RS.FH, nullptr, _IONBF, 0) != 0)
        cant_read();
    refuse_standard_stream_on(RS.FH);
    // Two runs on one file at once would each scale what the other has
    // half written, and a report beside a rescale would mix old and new
    // points: a report waits for any rescale, a rescale for everyone.
    if (!lock_whole_file(RS.FH, !report_run()))
        cant_read();
}

void get_dimensions()
{
    read_header();
    start_scans();
    if (RS.pointcount == 0)
        return;   // the bounds stay 0
    each_chunk(scan_chunk, false);
    if (RS.pointcount > 1)
        set_bounds();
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
    // The scan's summary tells, axis by axis, whether any product can
    // fault. When none can, one pass does the work. When one can, a pass
    // that writes nothing finds the first fault in record order and ends
    // the run with the file exactly as it was; should it find none (a
    // quiet NaN in a file of one point), the products are formed again,
    // checked, and written.
    bool plain = fp_scale_is_plain(scans[0].summary, RS.xScale) &&
                 fp_scale_is_plain(scans[1].summary, RS.yScale) &&
                 fp_scale_is_plain(scans[2].summary, RS.zScale);
    if (plain) {
        each_chunk(scale_plain, true);
        return;
    }
    each_chunk(scale_checked, false);
    each_chunk(scale_checked, true);
}

void close_model()
{
    std::FILE* fh = RS.FH;
    RS.FH = nullptr;
    if (std::fclose(fh) != 0)
        cant_write();
}
