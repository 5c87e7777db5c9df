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

#include "harness.h"
#include "run_checks.h"

namespace {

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    RunSeed seed = parse_run_seed(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> words{"kaldofen", model_path};
    words.insert(words.end(), seed.words.begin(), seed.words.end());
    write_model(seed.model);

    int status;
    {
        // A rescale holds every signal until its process ends: libFuzzer's
        // -timeout needs SIGALRM back after the run.
        InProcess run;
        Words run_words(words);
        status = whole_run(run_words);
    }

    // The suite's corpus replay says what is wrong with an input kept here.
    if (!check_run(seed.words, seed.model, status, read_model()).empty())
        std::abort();
    return 0;
}
