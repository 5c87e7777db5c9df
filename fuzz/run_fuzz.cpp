// SPDX-License-Identifier: MIT
// libFuzzer target for whole runs. The input is a word count (its first
// byte modulo 5), that many words each ended by a NUL, and then the model
// file. After every run: the status is 0, 1 or 255; the file kept its
// length; a run that did not end with 0 left it byte-identical; and a run
// that did changed no byte outside the first 12 of each point record (and
// none at all for a report).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KALDOFEN.h"
#include "run_state.h"

namespace {

struct RunEnded {
    int status;
};

void throwing_hook(int status) { throw RunEnded{status}; }

std::string model_path;

// The temporary model file goes when the process ends normally (libFuzzer
// ends with exit), so repeated runs leave nothing behind.
void remove_model() { unlink(model_path.c_str()); }

void write_model(const std::string& bytes)
{
    std::FILE* f = std::fopen(model_path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

std::string read_model()
{
    std::FILE* f = std::fopen(model_path.c_str(), "rb");
    if (!f)
        std::abort();
    std::string s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

// Whether byte at of a file whose header is the first 4 bytes of before
// lies in the first 12 bytes of a point record.
bool in_coordinates(const std::string& before, std::size_t at)
{
    if (before.size() < 4)
        return false;
    auto u16 = [&](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(before[i]) |
                                         static_cast<std::uint8_t>(before[i + 1]) << 8);
    };
    long poly = u16(0), points = u16(2);
    long first = 4 + 60 * poly;
    long pos = static_cast<long>(at) - first;
    return poly >= 0 && points >= 0 && pos >= 0 && pos < 24 * points && pos % 24 < 12;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/kaldofen-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    model_path = name;
    std::atexit(remove_model);
    // The run's texts go through the stream variables; send them to
    // /dev/null. Sanitizer reports write to file descriptor 2 and still show.
    stdout = std::fopen("/dev/null", "w");
    stderr = std::fopen("/dev/null", "w");
    set_run_end_hook(throwing_hook);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 1;
    std::vector<std::string> words{"kaldofen", model_path};
    for (int w = data[0] % 5; w > 0 && at <= input.size(); --w) {
        std::size_t end = input.find('\0', at);
        if (end == std::string::npos)
            end = input.size();
        words.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    const std::string before = at < input.size() ? input.substr(at) : std::string();
    write_model(before);

    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    RS = RunState{};
    int status;
    try {
        status = kaldofen_main(static_cast<int>(words.size()), argv.data());
    } catch (const RunEnded& e) {
        status = e.status & 0xff;
    }
    if (RS.FH != nullptr)
        std::fclose(RS.FH);   // an early ending leaves the stream to the process exit
    RS = RunState{};

    const std::string after = read_model();
    if (status != 0 && status != 1 && status != 255)
        std::abort();
    if (after.size() != before.size())
        std::abort();
    if (status != 0 && after != before)
        std::abort();
    bool report = words.size() == 2;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i] && (report || !in_coordinates(before, i)))
            std::abort();
    return 0;
}
