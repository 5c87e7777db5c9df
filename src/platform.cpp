// SPDX-License-Identifier: MIT
#include "platform.h"

#include <cassert>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifndef __wasi__
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <sys/syscall.h>
#endif

// Without a 64-bit off_t, a 32-bit build could neither open a model file
// with trailing bytes past 2 GiB nor say how long it is.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
#endif

#ifdef _WIN32

// The words reach the program as they were given: MinGW's start-up code
// would otherwise expand wildcards in them, as no POSIX program sees.
extern "C" {
int _dowildcard = 0;
}

namespace {

// The words of the run as UTF-8, alive for the whole process as argv is,
// and the wide words they came from, kept for opening the file by the
// exact name given. Plain C arrays: the program needs no more of the C++
// library on Windows than elsewhere.
wchar_t** wide_words;
char** utf8_words;
int word_count;

// A word as UTF-8, or null when it can't be converted.
char* to_utf8(const wchar_t* w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return nullptr;
    char* s = static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
    if (s != nullptr && WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, nullptr, nullptr) == n)
        return s;
    std::free(s);
    return nullptr;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// What tells one open file from another. Windows has two ways to ask and
// neither always answers: the 128-bit file id fails on no handle seen so
// far, but under Wine its volume serial number is 0 on a handle inherited
// from a Unix shell; the older file index fails on such handles outright.
struct FileIdentity {
    bool has_id;
    ULONGLONG id_volume;
    FILE_ID_128 id;
    bool has_index;
    DWORD index_volume, index_high, index_low;
};

bool identity_of(HANDLE h, FileIdentity* f)
{
    FILE_ID_INFO info;
    f->has_id = GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info) != 0;
    if (f->has_id) {
        f->id_volume = info.VolumeSerialNumber;
        f->id = info.FileId;
    }
    BY_HANDLE_FILE_INFORMATION index;
    f->has_index = GetFileInformationByHandle(h, &index) != 0;
    if (f->has_index) {
        f->index_volume = index.dwVolumeSerialNumber;
        f->index_high = index.nFileIndexHigh;
        f->index_low = index.nFileIndexLow;
    }
    return f->has_id || f->has_index;
}

enum class Same { yes, no, unknown };

Same same_file(const FileIdentity& a, const FileIdentity& b)
{
    if (a.has_id && b.has_id) {
        if (std::memcmp(&a.id, &b.id, sizeof a.id) != 0)
            return Same::no;
        if (a.id_volume != 0 && b.id_volume != 0)
            return a.id_volume == b.id_volume ? Same::yes : Same::no;
        // A volume not known: two file systems may number their files
        // alike (two fresh tmpfs mounts under Wine do), so the id alone
        // does not tell.
        return Same::unknown;
    }
    if (a.has_index && b.has_index)
        return a.index_volume == b.index_volume && a.index_high == b.index_high && a.index_low == b.index_low
                   ? Same::yes
                   : Same::no;
    return Same::unknown;
}

// What else an open file shows of itself: its times but the last access
// (which a reader elsewhere may move), its size and its link count.
struct FileTraits {
    LARGE_INTEGER created, written, changed, size;
    DWORD links;
};

bool traits_of(HANDLE h, FileTraits* t)
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return false;
    t->created = basic.CreationTime;
    t->written = basic.LastWriteTime;
    t->changed = basic.ChangeTime;
    t->size = standard.EndOfFile;
    t->links = standard.NumberOfLinks;
    return true;
}

bool same_traits(const FileTraits& a, const FileTraits& b)
{
    return a.created.QuadPart == b.created.QuadPart && a.written.QuadPart == b.written.QuadPart &&
           a.changed.QuadPart == b.changed.QuadPart && a.size.QuadPart == b.size.QuadPart && a.links == b.links;
}

// Where the ids agree but a volume is unknown: the stream is the model
// when all its traits are the model's, read before and after its own, and
// another file when any differs; a model that changed in between leaves
// it unknown.
StreamIs by_traits(HANDLE stream, HANDLE model)
{
    FileTraits before, other, after;
    if (!traits_of(model, &before) || !traits_of(stream, &other) || !traits_of(model, &after) ||
        !same_traits(before, after))
        return StreamIs::unknown;
    return same_traits(before, other) ? StreamIs::the_model : StreamIs::another_file;
}

// The open file h, whose identity is `other`, beside the model: by the
// ids and volumes where they tell, else by the traits.
StreamIs file_beside(HANDLE h, const FileIdentity& other, HANDLE model_handle, const FileIdentity& model)
{
    switch (same_file(other, model)) {
    case Same::yes:
        return StreamIs::the_model;
    case Same::no:
        return StreamIs::another_file;
    default:
        return by_traits(h, model_handle);
    }
}

// The standard stream on descriptor fd beside the model (handle
// model_handle, identity *model, or null when that could not be read). A
// console, a pipe, the null device or no handle at all is another file;
// a disk file whose identity can't be read is unknown.
StreamIs stream_is(int fd, HANDLE model_handle, const FileIdentity* model, LookUpFails fails)
{
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return StreamIs::another_file;
    // A handle that is no handle (Wine's for a descriptor closed by a Unix
    // parent) has no file behind it: every write on it fails.
    DWORD type = GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return GetLastError() == ERROR_INVALID_HANDLE ? StreamIs::another_file : StreamIs::unknown;
    if (type != FILE_TYPE_DISK)
        return StreamIs::another_file;
    FileIdentity other;
    if ((fails != nullptr && fails(fd)) || !identity_of(h, &other) || model == nullptr)
        return StreamIs::unknown;
    return file_beside(h, other, model_handle, *model);
}

// The name, word `word` of the run, as a wide string for the calls that
// open by name, to be freed with std::free, or null when it is no valid
// UTF-8 (no file has that name). Where the wide words were taken it is
// the wide word as typed, not converted there and back.
wchar_t* wide_name(const char* name, int word)
{
    const wchar_t* typed = word >= 0 && word < word_count ? wide_words[word] : nullptr;
    assert((typed == nullptr || name == utf8_words[word]) && "the name is the run's own word");
    if (typed != nullptr) {
        std::size_t n = std::wcslen(typed) + 1;
        wchar_t* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
        if (copy != nullptr)
            std::memcpy(copy, typed, n * sizeof(wchar_t));
        return copy;
    }
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (n <= 0)
        return nullptr;
    wchar_t* w = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t)));
    if (w != nullptr && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, w, n) == n)
        return w;
    std::free(w);
    return nullptr;
}

// What the wide name names, opened for its attributes alone, directories
// too (backup semantics): a name that became a directory names another
// file, which the open then refuses, as on POSIX. INVALID_HANDLE_VALUE
// when it can't be opened, with the system's error in *error.
HANDLE open_name_itself(const wchar_t* w, DWORD* error)
{
    HANDLE h = CreateFileW(w, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    *error = GetLastError();
    return h;
}

bool names_nothing(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

// The file system or the host has no call of this kind for the file at
// all (a lock, a wait for the disk), as against a call that failed.
bool no_such_call(DWORD e)
{
    return e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION || e == ERROR_CALL_NOT_IMPLEMENTED;
}

// The hand-over between the console handler, which runs on a thread of
// its own, and the writing pass: whichever of the two moves the state on
// from before_writing first decides how the run ends. The handler that
// finds writing begun, and the writing pass that finds the handler ending
// the process, wait for the end.
enum : LONG { before_writing, writing, interrupted };
volatile LONG interrupt_state = before_writing;
bool handler_installed;

[[noreturn]] void wait_for_the_end()
{
    for (;;)
        Sleep(INFINITE);
}

BOOL WINAPI on_console_event(DWORD)
{
    if (InterlockedCompareExchange(&interrupt_state, interrupted, before_writing) == before_writing) {
        // Nothing has been written; the lock goes with the process. No
        // exit handlers: the run's own thread may hold the C runtime's
        // locks.
        TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    }
    wait_for_the_end();
}

} // namespace

void take_command_line(int* argc, char*** argv)
{
    assert(word_count == 0 && "once a process");
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    if (w == nullptr)
        return;   // the narrow words are all there is
    char** words = static_cast<char**>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof(char*)));
    for (int i = 0; words != nullptr && i < n; ++i)
        if ((words[i] = to_utf8(w[i])) == nullptr) {
            // Half the words would be worse than the narrow ones.
            for (int j = 0; j < i; ++j)
                std::free(words[j]);
            std::free(words);
            words = nullptr;
        }
    if (words == nullptr) {
        LocalFree(w);
        return;
    }
    wide_words = w;   // never freed: the words live as long as the process
    utf8_words = words;
    word_count = n;
    *argc = n;
    *argv = words;
}

std::FILE* open_for_update(const char* name, int word)
{
    wchar_t* w = wide_name(name, word);
    std::FILE* fh = w != nullptr ? _wfopen(w, L"rb+") : nullptr;
    std::free(w);
    return fh;
}

bool descriptor_closed(int fd) { return _get_osfhandle(fd) == -1; }

// The lowest free descriptor is taken, so going 0, 1, 2 in order puts each
// on its own number; dup2 covers a C runtime that thinks otherwise.
bool reopen_on_null_device(int fd)
{
    int n = _open("NUL", _O_RDWR | _O_BINARY);
    if (n < 0)
        return false;
    if (n != fd) {
        int ok = _dup2(n, fd);
        _close(n);
        return ok == 0;
    }
    return true;
}

void standard_streams_beside_name(const char* name, int word, StreamIs* out, StreamIs* err, LookUpFails fails)
{
    *out = *err = StreamIs::another_file;
    wchar_t* w = wide_name(name, word);
    if (w == nullptr)
        return;   // no file has a name that is no valid UTF-8
    DWORD e = ERROR_ACCESS_DENIED;
    HANDLE h = fails != nullptr && fails(-1) ? INVALID_HANDLE_VALUE : open_name_itself(w, &e);
    std::free(w);
    if (h == INVALID_HANDLE_VALUE && names_nothing(e))
        return;   // nothing has the name: no file of the user's to keep
    FileIdentity named;
    bool known = h != INVALID_HANDLE_VALUE && identity_of(h, &named);
    *out = stream_is(1, h, known ? &named : nullptr, fails);
    *err = stream_is(2, h, known ? &named : nullptr, fails);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

bool standard_streams_on(std::FILE* fh, StreamIs* out, StreamIs* err, LookUpFails fails)
{
    HANDLE h = handle_of(_fileno(fh));
    FileIdentity model;
    bool known = !(fails != nullptr && fails(_fileno(fh))) && identity_of(h, &model);
    *out = stream_is(1, h, known ? &model : nullptr, fails);
    *err = stream_is(2, h, known ? &model : nullptr, fails);
    return known;
}

NameNow name_now(std::FILE* fh, const char* name, int word)
{
    FileIdentity model, named;
    if (!identity_of(handle_of(_fileno(fh)), &model))
        return NameNow::unknown;
    wchar_t* w = wide_name(name, word);
    if (w == nullptr)
        return NameNow::unknown;
    DWORD e;
    HANDLE h = open_name_itself(w, &e);
    std::free(w);
    if (h == INVALID_HANDLE_VALUE)
        return names_nothing(e) ? NameNow::gone : NameNow::unknown;
    StreamIs is = identity_of(h, &named) ? file_beside(h, named, handle_of(_fileno(fh)), model) : StreamIs::unknown;
    CloseHandle(h);
    switch (is) {
    case StreamIs::the_model:
        return NameNow::same;
    case StreamIs::another_file:
        return NameNow::replaced;
    default:
        return NameNow::unknown;
    }
}

bool lock_whole_file(std::FILE* fh, bool exclusive)
{
    OVERLAPPED from_start{};
    DWORD flags = exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (LockFileEx(handle_of(_fileno(fh)), flags, 0, MAXDWORD, MAXDWORD, &from_start))
        return true;
    return no_such_call(GetLastError());
}

bool sync_to_disk(std::FILE* fh)
{
    if (FlushFileBuffers(handle_of(_fileno(fh))))
        return true;
    return no_such_call(GetLastError());
}

bool seek_file(std::FILE* fh, std::int64_t offset, int whence) { return _fseeki64(fh, offset, whence) == 0; }

std::int64_t file_position(std::FILE* fh) { return _ftelli64(fh); }

void ignore_file_size_signal() {}

bool within_file_size_limit(std::int64_t) { return true; }

void take_console_interrupts()
{
    interrupt_state = before_writing;
    handler_installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

bool shield_writing_pass()
{
    if (!handler_installed)
        return false;   // an interrupt could end the run among its writes
    if (InterlockedCompareExchange(&interrupt_state, writing, before_writing) != before_writing)
        wait_for_the_end();   // the handler is ending the run, before any write
    return true;
}

void release_console_interrupts()
{
    if (handler_installed)
        SetConsoleCtrlHandler(on_console_event, FALSE);
    handler_installed = false;
    interrupt_state = before_writing;
}

#else

// POSIX systems and WASI. A WASI program (a WebAssembly module under a
// host such as node's WASI or a web page) shares the POSIX file calls:
// the words, the open, the descriptors' and the names' identities, and
// the 64-bit positions. It has no record locks, no signals, no file-size
// limit and no way to put a descriptor on another number; what the run
// does without each is said at its place below.

#ifndef __wasi__
namespace {

int wait_for_lock(int fd, int command, struct flock* lock)
{
    int r;
    do
        r = fcntl(fd, command, lock);
    while (r == -1 && errno == EINTR);
    return r;
}

// The file system (NFS without a lock daemon, some FUSE systems) or the
// kernel has no such lock: the run goes on as it would have without one.
bool lock_unsupported(int e)
{
    return e == ENOLCK || e == EOPNOTSUPP || e == ENOTSUP || e == EINVAL || e == ENOSYS;
}

} // namespace
#endif

void take_command_line(int*, char***) {}

std::FILE* open_for_update(const char* name, int) { return std::fopen(name, "rb+"); }

bool descriptor_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

#ifdef __wasi__
// WASI has no dup2 and gives a program no null device: a closed standard
// descriptor stays closed, and the run ends at once with status 1 and no
// message (keep_standard_descriptors), before it opens anything, as on a
// POSIX system whose null device can't be opened. Should the host start
// the module without one of its standard streams, the model file could
// otherwise be opened on that number and take the program's texts.
bool reopen_on_null_device(int) { return false; }
#else
bool reopen_on_null_device(int fd)
{
    int n = open("/dev/null", O_RDWR);
    if (n < 0)
        return false;
    if (n != fd) {
        int ok = dup2(n, fd);
        close(n);
        return ok == fd;
    }
    return true;
}
#endif

NameNow name_now(std::FILE* fh, const char* name, int)
{
    struct stat named, open;
    if (stat(name, &named) != 0)
        return errno == ENOENT ? NameNow::gone : NameNow::unknown;
    if (fstat(fileno(fh), &open) != 0)
        return NameNow::unknown;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino ? NameNow::same : NameNow::replaced;
}

namespace {

bool identity_of(int fd, struct stat* st, LookUpFails fails)
{
    return !(fails != nullptr && fails(fd)) && fstat(fd, st) == 0;
}

// The stream on descriptor fd beside the model, whose identity is *model
// or, when that could not be read, null. A pipe, a socket or a character
// device is another file even then: none has a length, so none passes the
// header check as a model that the run would write.
StreamIs stream_is(int fd, const struct stat* model, LookUpFails fails)
{
    struct stat st;
    if (!identity_of(fd, &st, fails))
        return isatty(fd) ? StreamIs::another_file : StreamIs::unknown;
    if (model != nullptr)
        return st.st_dev == model->st_dev && st.st_ino == model->st_ino ? StreamIs::the_model
                                                                         : StreamIs::another_file;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) ? StreamIs::another_file
                                                                                : StreamIs::unknown;
}

} // namespace

void standard_streams_beside_name(const char* name, int, StreamIs* out, StreamIs* err, LookUpFails fails)
{
    struct stat named;
    bool refused = fails != nullptr && fails(-1);
    bool known = !refused && stat(name, &named) == 0;
    if (!refused && !known && errno == ENOENT) {
        *out = *err = StreamIs::another_file;   // nothing has the name: no file of the user's to keep
        return;
    }
    *out = stream_is(1, known ? &named : nullptr, fails);
    *err = stream_is(2, known ? &named : nullptr, fails);
}

bool standard_streams_on(std::FILE* fh, StreamIs* out, StreamIs* err, LookUpFails fails)
{
    struct stat model;
    bool known = identity_of(fileno(fh), &model, fails);
    *out = stream_is(1, known ? &model : nullptr, fails);
    *err = stream_is(2, known ? &model : nullptr, fails);
    return known;
}

#ifdef __wasi__
// WASI has no file locks: the run goes on without one, as on a file
// system that has none. Two runs on one file at once are the host's to
// keep apart.
bool lock_whole_file(std::FILE*, bool) { return true; }
#else
bool lock_whole_file(std::FILE* fh, bool exclusive)
{
    int fd = fileno(fh);
    struct flock lock{};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;   // to the end of the file, however long it grows
#ifdef F_OFD_SETLKW
    // A lock of the open file itself, not of the process: nothing else
    // the process opens or closes can let it go.
    if (wait_for_lock(fd, F_OFD_SETLKW, &lock) == 0)
        return true;
    if (errno != EINVAL)   // EINVAL: a kernel without them
        return lock_unsupported(errno);
    lock.l_pid = 0;
#endif
    if (wait_for_lock(fd, F_SETLKW, &lock) == 0)
        return true;
    return lock_unsupported(errno);
}
#endif

bool sync_to_disk(std::FILE* fh)
{
    int r;
    do
        r = fdatasync(fileno(fh));
    while (r == -1 && errno == EINTR);
    if (r == 0)
        return true;
    // No wait of this kind for this file: the file system (some FUSE and
    // network systems) or the host has none to give.
    return errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS;
}

bool seek_file(std::FILE* fh, std::int64_t offset, int whence)
{
    return fseeko(fh, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t file_position(std::FILE* fh) { return ftello(fh); }

#ifdef __wasi__
// WASI has neither signals nor resource limits: no signal can kill the
// run at a write, and the program sees no file-size limit, so none is
// checked. A host that refuses a write makes it fail as a write (can't
// write, status 1).
void ignore_file_size_signal() {}

bool within_file_size_limit(std::int64_t) { return true; }
#else
void ignore_file_size_signal()
{
    // Fails only for a signal the system does not have, and every POSIX
    // system has this one.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

bool within_file_size_limit(std::int64_t end)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    return static_cast<std::uint64_t>(end) <= static_cast<std::uint64_t>(limit.rlim_cur);
}
#endif

void take_console_interrupts() {}

#ifdef __wasi__
// No signal reaches a WASI program, so there is nothing to hold: once it
// has begun to write, only its host can stop it (a page closed, a node
// process killed), which no program can hold off.
bool shield_writing_pass() { return true; }
#else
#if defined(__linux__) && defined(SYS_rt_sigprocmask)
namespace {

// Every signal number the kernel has, 1 to NSIG - 1, one bit each, in the
// kernel's own set: 64 bits on every Linux target built for.
constexpr std::size_t kernel_set_bytes = (NSIG - 1) / 8;

// Holds every signal by the system call itself. The C library's
// sigprocmask quietly leaves out the signals it keeps for its own use
// (glibc's 32 and 33), and either of them, sent by kill(1), would still
// end the process among its writes.
bool hold_every_signal()
{
    unsigned char every[kernel_set_bytes];
    std::memset(every, 0xff, sizeof every);
    return syscall(SYS_rt_sigprocmask, SIG_BLOCK, every, nullptr, sizeof every) == 0;
}

} // namespace
#else
namespace {

bool hold_every_signal()
{
    sigset_t held;
    return sigfillset(&held) == 0 && sigprocmask(SIG_BLOCK, &held, nullptr) == 0;
}

} // namespace
#endif

bool shield_writing_pass()
{
    // The whole set: any signal whose default ends or stops the process
    // (a scheduler's SIGUSR1 or SIGXCPU, a timer's SIGALRM, a Ctrl-Z)
    // would otherwise leave a partly rescaled file. The system leaves
    // SIGKILL and SIGSTOP out by itself. A held SIGPIPE makes a write to a
    // closed pipe fail with EPIPE instead.
    return hold_every_signal();
}
#endif

void release_console_interrupts() {}

#endif

// ---- The preview's files ----------------------------------------------------

#ifdef _WIN32

namespace {

std::FILE* open_by_wide_name(const char* name, const wchar_t* mode)
{
    wchar_t* w = wide_name(name, -1);
    std::FILE* fh = w != nullptr ? _wfopen(w, mode) : nullptr;
    std::free(w);
    return fh;
}

} // namespace

std::FILE* open_for_reading(const char* name) { return open_by_wide_name(name, L"rb"); }

std::FILE* open_for_writing(const char* name) { return open_by_wide_name(name, L"wb"); }

void binary_standard_output() { (void)_setmode(_fileno(stdout), _O_BINARY); }

#else

std::FILE* open_for_reading(const char* name)
{
    std::FILE* fh = std::fopen(name, "rb");
    struct stat st;
    if (fh != nullptr && (fstat(fileno(fh), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(fh);
        return nullptr;
    }
    return fh;
}

std::FILE* open_for_writing(const char* name) { return std::fopen(name, "wb"); }

void binary_standard_output() {}

#endif
