// SPDX-License-Identifier: MIT
// What the tests and the fuzz targets share to make runs of kaldofen in
// their own process: the end of a run as an exception, the run state put
// back between runs, the words of a run as main gets them, and a whole
// run made as main makes it. Also a number from the environment, for the
// case counts and seeds a harness may be given.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "KALDOFEN.h"
#include "platform.h"
#include "process_state.h"

// The end of a run in-process: the status end_run was given.
struct RunEnded {
    int status;
};

// The run end hook of a harness (set_run_end_hook): the run ends by
// throwing RunEnded.
[[noreturn]] inline void throw_run_ended(int status) { throw RunEnded{status}; }

// Installs the throwing hook for the life of the object and resets the
// run state, closing a model file a run may have left open (an early end
// leaves the stream to the process's exit); puts the process's signal
// state back as it found it.
struct InProcess {
    InProcess();
    ~InProcess();
    InProcess(const InProcess&) = delete;
    InProcess& operator=(const InProcess&) = delete;

private:
    ProcessState saved_;
};

// The words of a run, the program's name first: argc, and an argv with
// its closing null pointer, valid while the object lives and is not
// changed.
class Words {
public:
    explicit Words(std::vector<std::string> words = {}) : words_(std::move(words)) {}

    int argc() const { return static_cast<int>(words_.size()); }

    char** argv()
    {
        pointers_.clear();
        for (std::string& w : words_)
            pointers_.push_back(&w[0]);
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// A run on these words as main makes one on the command line: the console
// handler first, then the run. Returns 0 when the run ends well; any other
// end is end_run's (a RunEnded, under the throwing hook).
inline int start_run(Words& words)
{
    take_console_interrupts();
    return kaldofen_run(words.argc(), words.argv());
}

// The same, under the throwing hook, to its end: the status as a shell
// sees it (end_run's -1 is 255).
inline int whole_run(Words& words)
{
    try {
        return start_run(words);
    } catch (const RunEnded& e) {
        return e.status & 0xff;
    }
}

// The decimal number in the environment variable, or the fallback where
// it is unset or empty.
inline std::uint64_t env_number(const char* name, std::uint64_t fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}
