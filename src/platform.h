// SPDX-License-Identifier: MIT
// What POSIX systems, Windows and WASI do differently for a run: the
// words of the command line, the standard descriptors, the open,
// identity, lock and 64-bit positions of the model file, its file-size
// limit, and the interrupts and signals: none may cut the stretch of the
// run that writes the file. This is the one unit that asks which system
// it is built for. WASI is POSIX without locks, signals, resource limits
// and dup2 (platform.cpp says what a run does without each).
#pragma once

#include <cstdint>
#include <cstdio>

// Replaces argc and argv, the words main was given, by the command line
// as the user typed it; main alone calls it, once. On Windows the C
// runtime's narrow words map every character outside the code page to a
// look-alike or "?" (Ωmega.bin arrives as Omega.bin): the words are taken
// from the wide command line and converted to UTF-8, which the argument
// reader and the messages then see as on POSIX. Should any word not
// convert, the narrow words are kept: half the words would be worse.
// Elsewhere argc and argv are left as they are.
void take_command_line(int* argc, char*** argv);

// Opens the existing file with the UTF-8 name for binary update ("rb+").
// The name is word `word` of the words of the run. On Windows, where
// take_command_line took the wide words, the file is opened by that wide
// word as typed and not by the name converted there and back, so that a
// name that is no valid UTF-16 never opens a look-alike; where it did not
// (the narrow words were kept, or a harness made the words up in-process)
// the name is converted, and a name that is no valid UTF-8 opens nothing.
std::FILE* open_for_update(const char* name, int word);

// Whether descriptor fd is closed, and the null device opened on it in
// its place (false when that failed). Both for the standard descriptors
// 0, 1 and 2, before anything else is opened.
bool descriptor_closed(int fd);
bool reopen_on_null_device(int fd);

// What a standard stream is beside the model file. Only a stream known
// to be another file may carry a text: one that may be the model would
// take the text into the user's file.
enum class StreamIs {
    another_file,   // a terminal, a pipe, a socket or a device (the null
                    // device among them; on Windows any handle not on a
                    // disk), or a file whose identity differs from the model's
    the_model,      // the model file itself: the same device and inode
    unknown,        // its identity, or the model's, could not be read
};

// A seam for the tests: asked with the descriptor (the model's, 1 or 2)
// before each look-up of an identity; true makes that look-up fail as if
// the system had refused it. Null for none.
using LookUpFails = bool (*)(int fd);

// Sets what the standard output (*out) and the standard error (*err) are
// beside the open file fh, and returns false when fh's own identity can't
// be read; a look-up that fails never counts as another file. POSIX: the
// device and inode. Windows: the 128-bit file id and the volume serial
// number; where either handle's volume is unknown (0, as Wine gives on
// an inherited handle) and the ids are the same, the times, the size and
// the link count decide, the model's read again after the stream's, so
// that a change in between counts as unknown; the older file index where
// there is no 128-bit id.
bool standard_streams_on(std::FILE* fh, StreamIs* out, StreamIs* err, LookUpFails fails);

// The same beside the file the name names, for a run whose open of it
// failed: a stream on that file (1<>f.bin) must not take the message.
// The look-up of the name (stat, through links, as the open) is asked of
// `fails` with the descriptor -1. A name that names nothing leaves both
// streams another file: there is no file of the user's to keep.
void standard_streams_beside_name(const char* name, int word, StreamIs* out, StreamIs* err, LookUpFails fails);

// Whether the name still names the open file fh, as a run that waited for
// the lock must ask: a script holding the lock may have replaced the file
// by a rename over its name (the usual atomic save) or removed the name.
// The name (word `word` of the run) is looked up as open_for_update
// opened it, through links.
enum class NameNow {
    same,       // the name names fh
    replaced,   // the name names another file
    gone,       // nothing has the name any more
    unknown,    // the look-up failed
};
NameNow name_now(std::FILE* fh, const char* name, int word);

// Takes a whole-file record lock on fh, waiting for it: shared for a run
// that only reads, exclusive for one that writes, held until fh is closed.
// A record lock, because scripts that wrap the tool in flock(1) hold a
// flock lock of their own on the file, which a record lock does not meet.
// Where the file system has no such locks the run goes on without one.
// Returns false when the lock failed for another reason.
bool lock_whole_file(std::FILE* fh, bool exclusive);

// Waits until the data written to fh is on the storage device, so that a
// rescale ends with 0 only once its points are on the disk (fdatasync on
// POSIX systems, fd_datasync under WASI, FlushFileBuffers on Windows).
// True when it is, and when the file system or host has no such wait for
// this file at all (EINVAL, ENOTSUP, ENOSYS; on Windows an invalid
// function or a call it does not support): the data is then the system's
// as it is for every other program. False for every other failure, EIO
// and ENOSPC among them: the data may not be on the disk.
bool sync_to_disk(std::FILE* fh);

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

// The first thing a run does on Windows: installs the run's console
// control handler. Until the first write, Ctrl-C, Ctrl-Break and a closed
// console end the process at once with STATUS_CONTROL_C_EXIT (a failure,
// the file as it was): the system's default handler, under Wine, would
// end it with status 0. On POSIX systems it does nothing: before the
// first write every signal keeps the disposition the run inherited, so
// Ctrl-C ends a run waiting for a lock at once, and an ignored one stays
// ignored.
void take_console_interrupts();

// From just before the first write of the model file until the process
// exits, so that a run that has begun to write always finishes the point
// block and closes the file: every signal that can be held is held (all
// but SIGKILL and SIGSTOP); a signal then has no effect on the run, and a
// write to a closed pipe fails as a write. On Windows the console handler
// then waits for the run to end instead of ending it. False when the
// system refused it, or the handler could not be installed.
bool shield_writing_pass();

// For the harnesses that make many runs in one process: removes the
// console handler a run installed (Windows; nothing elsewhere).
void release_console_interrupts();

// ---- The preview's files ----------------------------------------------------
// kaldofen-preview only ever reads model files and writes its output, so
// it opens them for that alone, by UTF-8 names as take_command_line gives
// them (on Windows converted to wide names; a name that is no valid UTF-8
// opens nothing).

// Opens an existing file for binary reading, or returns null; a directory
// is no file to read and opens nothing, as it does for kaldofen.
std::FILE* open_for_reading(const char* name);

// Creates or truncates a file for binary writing, or returns null.
std::FILE* open_for_writing(const char* name);

// Puts the standard output into binary mode where there is another (on
// Windows), so that an SVG, a PLY or a word has the same bytes there as
// everywhere.
void binary_standard_output();
