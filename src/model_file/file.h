// SPDX-License-Identifier: MIT
// The model file itself: its open, lock, header and close, and every call
// on its stream, each checked, with what its failure says.
//
// All work goes through the one update stream RS.FH, opened on the name
// RS.argv[1], the first word after the program name. A call on it that
// fails ends the run with status 1 and one of three messages on the
// standard output: "can't open" for the open, "can't write" for a write,
// a flush, the wait for the disk or the close, and for any call once
// writing has begun; "can't read" for the rest. So a status 1 with any
// message but "can't write" means the file is as it was.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens RS.argv[1] as an existing file for binary update into RS.FH. A
// file that can be read but not written is refused: "can't open", status
// 1. A standard output or error that is the file itself ends the run (see
// refuse_standard_streams_on_model). Then the run takes its lock on the
// file, waiting for other runs and scripts: shared for a report,
// exclusive for a rescale. If the name no longer names the locked file
// then, the run lets it go and opens the name again, as often as it
// takes; a name that is gone is "can't open".
void open_model();

// Reads the header into RS.polycount and RS.pointcount and checks it
// against the file's length before anything is printed or written: no
// header, a negative count, or too short for its records, and the file is
// refused with status 1 and a message that says which. After it the whole
// point block lies within the file.
void read_header();

// The checked calls on RS.FH that the point block is moved with: a seek
// (64 bits wide on every target), a read of exactly n bytes, and a write
// of exactly n bytes followed by a flush, so that a failing write shows
// as a write.
void seek_model(std::int64_t offset, int whence);
void read_model(unsigned char* buf, std::size_t n);
void write_model(const unsigned char* buf, std::size_t n);

// The last moment at which the run may still end with the file as it
// was, called once before the first write: a file-size limit below the
// end of the point block, or signals and interrupts that can't be held,
// are "can't write" now. From here on every failure is "can't write".
void begin_writing();

// Closes RS.FH; after a rescale's writes it first waits until they are on
// the disk. A failing wait or close is "can't write", status 1.
void close_model();

// A seam for the tests, on every platform: when set, it is called with
// the name of each call on the model file ("fopen", "fstat", "setvbuf",
// "lock", "stat", "fseek", "ftell", "fread", "fwrite", "fflush", "sync",
// "fclose"), and of each look-up of a standard stream's identity ("fstat
// stdout", "fstat stderr"), just before it is made; when it returns true
// the call fails as if the system had refused it.
using FileCallHook = bool (*)(const char* call);
void set_file_call_hook(FileCallHook hook);
