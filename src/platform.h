// SPDX-License-Identifier: MIT
// What POSIX systems and Windows do differently for a run: the words of
// the command line, the open, identity, lock and 64-bit positions of the
// model file, its file-size limit, and the stretch of the run that no
// signal or console interrupt may cut.
#pragma once

#include <cstdint>
#include <cstdio>

// Replaces argc and argv by the command line as the user typed it. On
// Windows the C runtime's narrow words map every character outside the
// code page to a look-alike or "?" (Ωmega.bin arrives as Omega.bin): the
// words are taken from the wide command line and converted to UTF-8,
// which the argument reader and the messages then see as on POSIX. There
// argc and argv are left as they are.
void take_command_line(int* argc, char*** argv);

// Opens the existing file with the UTF-8 name for binary update ("rb+").
std::FILE* open_for_update(const char* name);

// Whether the standard output (*out) and the standard error (*err) are
// the open file fh itself: the same device and inode (on Windows the same
// volume serial number and file index). False when fh's own identity
// can't be read.
bool standard_streams_on(std::FILE* fh, bool* out, bool* err);

// Takes a whole-file record lock on fh, waiting for it: shared for a run
// that only reads, exclusive for one that writes, held until fh is closed.
// A record lock, because scripts that wrap the tool in flock(1) hold a
// flock lock of their own on the file, which a record lock does not meet.
// Where the file system has no such locks the run goes on without one.
// Returns false when the lock failed for another reason.
bool lock_whole_file(std::FILE* fh, bool exclusive);

// Absolute and relative seeks and the position, 64 bits wide on every
// target, so that trailing bytes past 2 GiB or 4 GiB change nothing.
bool seek_file(std::FILE* fh, std::int64_t offset, int whence);
std::int64_t file_position(std::FILE* fh);

// From the start of a run: a write beyond the file-size limit fails as a
// write (and ends the run with can't write), instead of killing the
// process halfway through the point block with SIGXFSZ.
void ignore_file_size_signal();

// Whether a write that ends at byte `end` stays within the process's
// file-size limit.
bool within_file_size_limit(std::int64_t end);

// From just before the first write of the model file until the process
// exits: SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back and SIGPIPE is
// ignored (Ctrl-C and Ctrl-Break on Windows), so that a run that has begun
// to write always finishes the point block and closes the file. False
// when the system refused any of it.
bool shield_writing_pass();
