// SPDX-License-Identifier: MIT
// Test fixtures: the model file's layout and a writer of model files byte
// by byte, the texts the program must print, temporary files, and
// black-box runs of the built program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_file/point_block.h"   // chunk_records: where the program's chunks end

// ---- the layout, as the tests know it ---------------------------------------
// Stated here by hand, apart from the program's own statement: every model
// the tests make and every byte of one they look at is placed by these.
// A little-endian header of two signed 16-bit counts, polygons and then
// points; the polygon records; the point records, float x, y and z first;
// then anything at all.
namespace by_hand {
inline constexpr std::size_t header = 4;
inline constexpr std::size_t polygon_record = 60;
inline constexpr std::size_t point_record = 24;
inline constexpr std::size_t coordinates = 12;   // of a point record, the rest is its tail
} // namespace by_hand

// Where point record i of a file with this polycount starts.
inline std::size_t record_at(std::int16_t polycount, std::size_t i)
{
    return by_hand::header + by_hand::polygon_record * static_cast<std::size_t>(polycount) +
           by_hand::point_record * i;
}

// The length of a file with these counts and nothing after its records.
inline std::size_t model_length(std::int16_t polycount, std::int16_t pointcount)
{
    return record_at(polycount, static_cast<std::size_t>(pointcount));
}

// The two counts of a file's header, or false for a file too short to
// have one.
inline bool counts_in(const std::string& file, std::int16_t* polycount, std::int16_t* pointcount)
{
    if (file.size() < by_hand::header)
        return false;
    auto count = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(file[i]) |
                                         static_cast<unsigned char>(file[i + 1]) << 8);
    };
    *polycount = count(0);
    *pointcount = count(2);
    return true;
}

// Whether byte `at` of the file lies in the coordinates of one of its point
// records, as its header has them (no byte does for a file without a
// header or with a negative count). Inline, as the layout above, for the
// run fuzz target's checks, which have none of the rest of the fixture.
inline bool in_coordinates(const std::string& file, std::size_t at)
{
    std::int16_t polygons, points;
    if (!counts_in(file, &polygons, &points) || polygons < 0 || points < 0 || at < record_at(polygons, 0) ||
        at >= model_length(polygons, points))
        return false;
    return (at - record_at(polygons, 0)) % by_hand::point_record < by_hand::coordinates;
}

// ---- models sized from the program's chunks ---------------------------------
// Where the chunks of the point block end is the program's own choice
// (model_file/point_block.h): the tests take it from there, so that their
// cases stay at the edges whatever the chunk. Expected results never
// depend on it.
inline constexpr int chunk = chunk_records;
// Two whole chunks and a part of a third.
inline constexpr int three_chunks = 2 * chunk + chunk / 5;

// ---- the texts ---------------------------------------------------------------
// The version the program must show: project()'s in CMakeLists.txt,
// handed to the tests by the build (tests/CMakeLists.txt) as it is handed
// to the program, so that a new version changes no test; constants, so
// that other files' own constants can be made of them.
#ifndef KALDOFEN_EXPECTED_VERSION
#error "the build defines KALDOFEN_EXPECTED_VERSION, project()'s version"
#endif
inline constexpr char expected_version[] = KALDOFEN_EXPECTED_VERSION;
// The banner, the first line of every run that opened its file.
inline constexpr char expected_banner[] = "\nKALDOFEN.EXE Version " KALDOFEN_EXPECTED_VERSION;
// The usage text, byte for byte, as the tests expect it.
extern const char expected_usage[];

// ---- model files ---------------------------------------------------------------

// The raw bits of one point's x, y and z.
struct PointBits {
    std::uint32_t x, y, z;
};

std::uint32_t bits_of(float v);
float float_of(std::uint32_t bits);
PointBits point(float x, float y, float z);

// n points in a row, x = (1.5 + i) × x_factor (exact in float for the
// sizes the tests use), y = -2, z = 0.25.
std::vector<PointBits> row_of_points(int n, float x_factor = 1);

// A model file: the little-endian header with the given counts, then
// `polygons` polygon records and then the point records, then `trailing`
// bytes. Polygon records, record tails and trailing bytes are filled with a
// pattern that differs from record to record, so that any stray write shows.
// The counts in the header need not match what follows.
std::string model_bytes(std::int16_t polycount, std::int16_t pointcount, int polygons,
                        const std::vector<PointBits>& points, std::size_t trailing = 0);

// The same with as many records as the counts say.
std::string model_bytes(std::int16_t polycount, const std::vector<PointBits>& points,
                        std::size_t trailing = 0);

// The x, y, z bits of point record i of a model file's bytes.
PointBits point_in(const std::string& bytes, std::int16_t polycount, int i);

// The file's bytes with the coordinates of its first points.size() point
// records replaced by these (as a rescale must leave them): every other
// byte as it was.
std::string with_coordinates(std::string bytes, std::int16_t polycount, const std::vector<PointBits>& points);

// A file in a fresh temporary directory, removed with it. Names and paths
// are UTF-8 on every platform.
struct TempFile {
    explicit TempFile(const std::string& contents, const std::string& name = "model.bin");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string contents() const;
    std::string dir;
    std::string path;
};

struct RunResult {
    int status;   // the exit status as the shell sees it, or -1 for a signal
    int signal;   // the signal that ended the run, or 0
    std::string out;
    std::string err;
};

// How the program's standard streams are set up: all three open on files
// of the test's, one of them closed (on Windows: a NULL standard handle),
// the standard output on a device that refuses every write (POSIX), or
// the standard output or error opened on the model file itself, which is
// the first word after the program name.
enum class Streams {
    all_open,
    stdin_closed,
    stdout_closed,
    stderr_closed,
    stdout_full,
    stdout_is_model,
    stderr_is_model,
};

// Runs the built kaldofen with these words after the program name; argv0
// is the name it is started under.
RunResult run_kaldofen(const std::vector<std::string>& args, const std::string& argv0 = "kaldofen",
                       Streams streams = Streams::all_open);

#ifndef _WIN32
// A run of the built kaldofen started and not yet waited for. in_child runs
// in the child just before the program starts (a resource limit, say).
struct StartedRun {
    int pid;
    std::unique_ptr<TempFile> out, err;
};
StartedRun start_kaldofen(const std::vector<std::string>& args, const std::string& argv0 = "kaldofen",
                          Streams streams = Streams::all_open,
                          const std::function<void()>& in_child = {});
RunResult finish_run(StartedRun& run);
// The same, but a run that has not ended within a minute (an emulated
// start can take seconds) is killed and ends the test with a failure.
RunResult finish_run_within_a_minute(StartedRun& run);
#endif

// f's file followed by these words: a run's arguments.
std::vector<std::string> words_on(const TempFile& f, const std::vector<std::string>& words);

// Runs kaldofen on f's file followed by these words.
RunResult run_on(const TempFile& f, const std::vector<std::string>& words,
                 Streams streams = Streams::all_open);

std::string read_file(const std::string& path);
// n bytes of a file from byte `at` on: for files too large to read whole.
std::string read_range(const std::string& path, std::uint64_t at, std::size_t n);
void write_file(const std::string& path, const std::string& contents);
