// SPDX-License-Identifier: MIT
#include "model_file.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "bounds_scan.h"
#include "console_text.h"
#include "fp_check.h"
#include "platform.h"
#include "run_state.h"
#include "standard_streams.h"

namespace {

static_assert(words_per_record * 4 == point_record_size, "the scan's words are the point records");

// ---- layout -----------------------------------------------------------------

// The position of point record i: polycount × 60 + i × 24 + 4, both
// counts widened with their sign to 32 bits.
std::int32_t point_position(std::int32_t i)
{
    return static_cast<std::int32_t>(RS.polycount) * polygon_record_size + i * point_record_size + header_size;
}

std::int64_t end_of_points()
{
    return point_position(0) + static_cast<std::int64_t>(RS.pointcount) * point_record_size;
}

std::int16_t load_int16(const unsigned char* p)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// ---- calls on the file, and what their failures say -------------------------

const char* file_name() { return RS.argv[1]; }

FileCallHook file_call_hook;

// Whether the test seam fails this call instead of letting it be made.
bool fails(const char* call) { return file_call_hook != nullptr && file_call_hook(call); }

[[noreturn]] void cant_write() { end_run(1, stdout, text::cant_write, file_name()); }

// Once the first byte of the file may have changed, every failure says
// the file could not be written: a status 1 with any other message means
// the file is as it was.
[[noreturn]] void cant_read()
{
    if (RS.writing_started)
        cant_write();
    end_run(1, stdout, text::cant_read, file_name());
}

void seek(std::int64_t offset, int whence)
{
    if (fails("fseek") || !seek_file(RS.FH, offset, whence))
        cant_read();
}

void read_exactly(unsigned char* buf, std::size_t n)
{
    if (fails("fread") || std::fread(buf, 1, n, RS.FH) != n)
        cant_read();
}

void write_exactly(const unsigned char* buf, std::size_t n)
{
    // The flush makes a failing write show here, as a write.
    if (fails("fwrite") || std::fwrite(buf, 1, n, RS.FH) != n)
        cant_write();
    if (fails("fflush") || std::fflush(RS.FH) != 0)
        cant_write();
}

// ---- the point block, chunk by chunk ---------------------------------------

// 64 KiB of whole point records, held as 32-bit words, six a record: the
// scan and the rescale move the point block through this one buffer, a
// dozen reads for the largest file instead of a seek and three reads per
// point.
constexpr int chunk_records = 65536 / point_record_size;
std::uint32_t chunk[chunk_records * words_per_record];

unsigned char* chunk_bytes() { return reinterpret_cast<unsigned char*>(chunk); }

std::size_t chunk_bytes_for(int n) { return static_cast<std::size_t>(n) * point_record_size; }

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

// The last moment at which the run may still end with the file as it
// was. A file-size limit below the end of the point block would stop the
// writes partway, so it is a can't-write now. From here on the run is not
// cut short by an interrupt, a termination or a closed pipe: the writes
// take a millisecond, and a run that stops among them leaves a file that
// is half scaled, which no later run can tell or mend.
void begin_writing()
{
    if (!within_file_size_limit(end_of_points()) || !shield_writing_pass())
        cant_write();
    RS.writing_started = true;
}

// Writes the n records of the buffer back over the ones just read, tails
// included with the bytes they had.
void write_chunk_back(int n)
{
    std::size_t bytes = chunk_bytes_for(n);
    seek(-static_cast<std::int64_t>(bytes), SEEK_CUR);
    swap_coordinates(n);
    if (!RS.writing_started)
        begin_writing();
    write_exactly(chunk_bytes(), bytes);
    run_point(RunPoint::chunk_written);
}

enum class Pass { read_only, write_back };

// Takes the point block chunk by chunk in record order: reads each chunk
// into the buffer and hands it to work; a write_back pass then writes the
// chunk back where it was before the next is read.
void each_chunk(void (*work)(int n), Pass pass)
{
    seek(point_position(0), SEEK_SET);
    for (std::int32_t first = 0; first < RS.pointcount; first += chunk_records) {
        int n = static_cast<int>(std::min<std::int32_t>(chunk_records, RS.pointcount - first));
        read_exactly(chunk_bytes(), chunk_bytes_for(n));
        swap_coordinates(n);
        run_point(RunPoint::chunk_read);
        work(n);
        if (pass == Pass::write_back)
            write_chunk_back(n);
    }
}

// ---- the header ------------------------------------------------------------

// The header and the file's length are checked before anything else is
// printed or written: a file shorter than its counts say is refused, not
// half read.
void read_header()
{
    seek(0, SEEK_END);
    std::int64_t length = fails("ftell") ? -1 : file_position(RS.FH);
    if (length < 0)
        cant_read();
    if (length < header_size)
        end_run(1, stdout, text::no_header, file_name());
    unsigned char header[header_size];
    seek(0, SEEK_SET);
    read_exactly(header, sizeof header);
    RS.polycount = load_int16(header);
    RS.pointcount = load_int16(header + 2);
    if (RS.polycount < 0 || RS.pointcount < 0)
        end_run(1, stdout, text::negative_count, file_name());
    if (length < end_of_points())
        end_run(1, stdout, text::too_short, file_name(), RS.polycount, RS.pointcount);
}

// ---- the passes ----------------------------------------------------------------

void scan_chunk(int n) { scan_records(chunk, n); }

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

// One bound as the report shows it, into out (size bytes).
void format_bound(char* out, std::size_t size, const float& v)
{
    const std::uint32_t bits = fp_bits(v);
    const bool negative = (bits & fp_sign_bit) != 0;
    int n;
    if ((bits & fp_magnitude_mask) == fp_infinity_bits)
        n = std::snprintf(out, size, text::bound_special, negative ? "-INF" : "+INF");
    else if ((bits & fp_magnitude_mask) > fp_infinity_bits)
        n = std::snprintf(out, size, text::bound_special, negative ? "-NAN" : "+NAN");
    else
        n = std::snprintf(out, size, text::bound_format, static_cast<double>(v));
    assert(n > 0 && static_cast<std::size_t>(n) < size && "a bound's text fits its buffer");
    (void)n;
}

void print_bound_line(const char* format, const float& lo, const float& hi)
{
    // The widest bound, 3.4e38 with ten decimals, takes 50 characters.
    char lo_text[64], hi_text[64];
    format_bound(lo_text, sizeof lo_text, lo);
    format_bound(hi_text, sizeof hi_text, hi);
    std::printf(format, lo_text, hi_text);
}

} // namespace

void set_file_call_hook(FileCallHook hook) { file_call_hook = hook; }

namespace {

// The stream the run let go of, when the name it waited on was replaced.
void let_go()
{
    std::FILE* fh = RS.FH;
    RS.FH = nullptr;
    bool failed = fails("fclose");   // the stream is closed all the same
    if (std::fclose(fh) != 0 || failed)
        cant_read();
}

// Opens the file the name names and takes its lock. Returns false, with
// the file let go, when the name no longer names that file once the lock
// is granted: a script that held the lock replaced it meanwhile.
bool open_and_lock()
{
    RS.FH = fails("fopen") ? nullptr : open_for_update(file_name());
    if (RS.FH == nullptr)
        end_run(1, stdout, text::cant_open, file_name());
    // The chunk buffer is the only buffer the point block needs: without a
    // stream buffer of its own, each chunk is one read or one write.
    if (fails("setvbuf") || std::setvbuf(RS.FH, nullptr, _IONBF, 0) != 0)
        cant_read();
    bool out_is_model, err_is_model;
    if (fails("fstat") || !standard_streams_on(RS.FH, &out_is_model, &err_is_model))
        cant_read();
    refuse_standard_streams_on_model(out_is_model, err_is_model);
    // Two runs on one file at once would each scale what the other has
    // half written, and a report beside a rescale would mix old and new
    // points: a report waits for any rescale, a rescale for everyone.
    if (fails("lock") || !lock_whole_file(RS.FH, !report_run()))
        cant_read();
    switch (fails("stat") ? NameNow::unknown : name_now(RS.FH, file_name())) {
    case NameNow::same:
        return true;
    case NameNow::replaced:
        let_go();
        return false;
    case NameNow::gone:
        end_run(1, stdout, text::cant_open, file_name());
    case NameNow::unknown:
        break;
    }
    cant_read();
}

} // namespace

void open_model()
{
    // As often as the name is replaced while the run waits: each time the
    // new file gets the whole open, its standard-stream check and its lock.
    while (!open_and_lock()) {
    }
}

void get_dimensions()
{
    read_header();
    scan_begin();
    if (RS.pointcount > 0)
        each_chunk(scan_chunk, Pass::read_only);
    scan_end();
}

void print_bounds()
{
    std::fputs(text::report_gap, stdout);
    print_bound_line(text::report_x, RS.Xmin, RS.Xmax);
    print_bound_line(text::report_y, RS.Ymin, RS.Ymax);
    print_bound_line(text::report_z, RS.Zmin, RS.Zmax);
}

void rescale_points()
{
    // The scan's summary tells, axis by axis, whether any product can
    // fault. When none can, one pass does the work. When one can, a pass
    // that writes nothing finds the first fault in record order and ends
    // the run with the file exactly as it was; should it find none (a
    // quiet NaN in a file of one point), the products are formed again,
    // checked, and written.
    bool plain = fp_scale_is_plain(RS.xSummary, RS.xScale) && fp_scale_is_plain(RS.ySummary, RS.yScale) &&
                 fp_scale_is_plain(RS.zSummary, RS.zScale);
    if (plain) {
        each_chunk(scale_plain, Pass::write_back);
        return;
    }
    each_chunk(scale_checked, Pass::read_only);
    each_chunk(scale_checked, Pass::write_back);
}

void close_model()
{
    std::FILE* fh = RS.FH;
    RS.FH = nullptr;
    bool failed = fails("fclose");   // the stream is closed all the same
    if (std::fclose(fh) != 0 || failed)
        cant_write();
}
