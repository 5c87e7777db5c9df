// SPDX-License-Identifier: MIT
// Test fixtures: a writer of model files byte by byte, temporary files, and
// black-box runs of the built program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The raw bits of one point's x, y and z.
struct PointBits {
    std::uint32_t x, y, z;
};

std::uint32_t bits_of(float v);
float float_of(std::uint32_t bits);
PointBits point(float x, float y, float z);

// n points in a row, x = (1.5 + i) × x_factor (exact in float for the
// sizes the tests use), y = -2, z = 0.25: 6,000 of them fill three chunks
// of the point block.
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

// Runs kaldofen on f's file followed by these words.
RunResult run_on(const TempFile& f, const std::vector<std::string>& words,
                 Streams streams = Streams::all_open);

std::string read_file(const std::string& path);
// n bytes of a file from byte `at` on: for files too large to read whole.
std::string read_range(const std::string& path, std::uint64_t at, std::size_t n);
void write_file(const std::string& path, const std::string& contents);

// The usage text, byte for byte, as the tests expect it.
extern const char expected_usage[];
