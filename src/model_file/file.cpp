// SPDX-License-Identifier: MIT
#include "model_file/file.h"

#include <cassert>
#include <cstdio>

#include "console_text.h"
#include "model_file/header.h"
#include "model_file/layout.h"
#include "platform.h"
#include "run_state.h"
#include "standard_streams.h"

namespace {

// The word of the command line that names the model file: the first after
// the program name.
constexpr int model_word = 1;

const char* file_name() { return RS.argv[model_word]; }

FileCallHook file_call_hook;

// Whether the test seam fails this call instead of letting it be made.
bool fails(const char* call) { return file_call_hook != nullptr && file_call_hook(call); }

// The look-ups of identity, by descriptor: the model's is "fstat", the
// standard output's "fstat stdout", the standard error's "fstat stderr".
bool identity_fails(int fd)
{
    return fails(fd == 1 ? "fstat stdout" : fd == 2 ? "fstat stderr" : fd == -1 ? "stat" : "fstat");
}

// The open failed: the message goes on a stream known not to be the file
// the name names, which a redirection such as 1<>model.bin may have open.
[[noreturn]] void cant_open()
{
    StreamIs out, err;
    standard_streams_beside_name(file_name(), model_word, &out, &err, identity_fails);
    end_run(1, stream_apart_from_model(out, err), text::cant_open, file_name());
}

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

// Closes RS.FH, which is gone afterwards either way; false when the close
// failed.
bool close_stream()
{
    std::FILE* fh = RS.FH;
    RS.FH = nullptr;
    bool failed = fails("fclose");   // the stream is closed all the same
    return std::fclose(fh) == 0 && !failed;
}

// The stream the run let go of, when the name it waited on was replaced.
void let_go()
{
    if (!close_stream())
        cant_read();
}

// Opens the file the name names and takes its lock. Returns false, with
// the file let go, when the name no longer names that file once the lock
// is granted: a script that held the lock replaced it meanwhile.
bool open_and_lock()
{
    RS.FH = fails("fopen") ? nullptr : open_for_update(file_name(), model_word);
    if (RS.FH == nullptr)
        cant_open();
    // Before anything else is said: until it is known which standard
    // streams are other files, any text could go into the model.
    StreamIs out, err;
    if (!standard_streams_on(RS.FH, &out, &err, identity_fails))
        end_run(1, stream_apart_from_model(out, err), text::cant_read, file_name());
    refuse_standard_streams_on_model(out, err);
    // The point block's chunk buffer is the only buffer the file needs:
    // without a stream buffer of its own, each chunk is one read or one
    // write.
    if (fails("setvbuf") || std::setvbuf(RS.FH, nullptr, _IONBF, 0) != 0)
        cant_read();
    // Two runs on one file at once would each scale what the other has
    // half written, and a report beside a rescale would mix old and new
    // points: a report waits for any rescale, a rescale for everyone.
    if (fails("lock") || !lock_whole_file(RS.FH, !report_run()))
        cant_read();
    switch (fails("stat") ? NameNow::unknown : name_now(RS.FH, file_name(), model_word)) {
    case NameNow::same:
        return true;
    case NameNow::replaced:
        let_go();
        return false;
    case NameNow::gone:
        end_run(1, stdout, text::cant_open, file_name());   // the streams were told apart from the model
    case NameNow::unknown:
        break;
    }
    cant_read();
}

} // namespace

void set_file_call_hook(FileCallHook hook) { file_call_hook = hook; }

void open_model()
{
    assert(RS.argc > model_word && RS.FH == nullptr);
    // As often as the name is replaced while the run waits: each time the
    // new file gets the whole open, its standard-stream check and its lock.
    while (!open_and_lock()) {
    }
}

void read_header()
{
    assert(RS.FH != nullptr);
    seek_model(0, SEEK_END);
    std::int64_t length = fails("ftell") ? -1 : file_position(RS.FH);
    // A failing read ends the run in read_model itself.
    HeaderRead read = [](void*, unsigned char* bytes) {
        seek_model(0, SEEK_SET);
        read_model(bytes, header_size);
        return true;
    };
    Header header{};
    HeaderCheck check = check_header(length, read, nullptr, &header);
    RS.polycount = header.polycount;
    RS.pointcount = header.pointcount;
    if (check == HeaderCheck::cant_read)
        cant_read();
    if (check != HeaderCheck::fine)
        end_run(1, stdout, header_refusal(check), file_name(), RS.polycount, RS.pointcount);
}

void seek_model(std::int64_t offset, int whence)
{
    if (fails("fseek") || !seek_file(RS.FH, offset, whence))
        cant_read();
}

void read_model(unsigned char* buf, std::size_t n)
{
    if (fails("fread") || std::fread(buf, 1, n, RS.FH) != n)
        cant_read();
}

void write_model(const unsigned char* buf, std::size_t n)
{
    assert(RS.writing_started && "begin_writing comes before the first write");
    // The flush makes a failing write show here, as a write.
    if (fails("fwrite") || std::fwrite(buf, 1, n, RS.FH) != n)
        cant_write();
    if (fails("fflush") || std::fflush(RS.FH) != 0)
        cant_write();
}

// A file-size limit below the end of the point block would stop the
// writes partway. From here on the run is not cut short by an interrupt,
// a termination or a closed pipe: the writes take a millisecond, and a run
// that stops among them leaves a file that is half scaled, which no later
// run can tell or mend.
void begin_writing()
{
    assert(!RS.writing_started);
    if (!within_file_size_limit(end_of_points(RS.polycount, RS.pointcount)) || !shield_writing_pass())
        cant_write();
    RS.writing_started = true;
}

// A rescale's points are on the disk before its status can say so: once
// the stream is closed, a device that then fails could leave the old or
// a mixed file behind a 0. A report wrote nothing and waits for nothing.
void close_model()
{
    if (RS.writing_started && (fails("sync") || !sync_to_disk(RS.FH)))
        cant_write();
    if (!close_stream())
        cant_write();
}
