// Test fixtures: a writer of model files byte by byte, temporary files, and
// black-box runs of the built program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The raw bits of one point's x, y and z.
struct PointBits {
    std::uint32_t x, y, z;
};

std::uint32_t bits_of(float v);
float float_of(std::uint32_t bits);
PointBits point(float x, float y, float z);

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

// A file in a fresh temporary directory, removed with it.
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
    std::string out;
    std::string err;
};

// How the program's standard streams are set up: all three open on files
// of the test's, one of them closed, or the standard output on a device
// that refuses every write.
enum class Streams { all_open, stdin_closed, stdout_closed, stderr_closed, stdout_full };

// Runs the built kaldofen with these words after the program name; argv0
// is the name it is started under.
RunResult run_kaldofen(const std::vector<std::string>& args, const std::string& argv0 = "kaldofen",
                       Streams streams = Streams::all_open);

// Runs kaldofen on f's file followed by these words.
RunResult run_on(const TempFile& f, const std::vector<std::string>& words,
                 Streams streams = Streams::all_open);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);

// The usage text, byte for byte, as the tests expect it.
extern const char expected_usage[];
