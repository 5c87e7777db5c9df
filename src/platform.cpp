// SPDX-License-Identifier: MIT
#include "platform.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <shellapi.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Without a 64-bit off_t, a 32-bit build could neither open a model file
// with trailing bytes past 2 GiB nor say how long it is.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
#endif

#ifdef _WIN32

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

// Whether the words are the process's own (the C runtime's start-up code
// hands main a copy of them).
bool process_words(int argc, char** argv)
{
    if (argc != __argc)
        return false;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], __argv[i]) != 0)
            return false;
    return true;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

BOOL WINAPI ignore_interrupt(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

} // namespace

void take_command_line(int* argc, char*** argv)
{
    if (!process_words(*argc, *argv))
        return;   // words a harness made up for a run in-process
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

std::FILE* open_for_update(const char* name)
{
    // The file name as typed, not as converted there and back: a name
    // that is no valid UTF-16 must not open a look-alike.
    if (word_count > 1 && name == utf8_words[1])
        return _wfopen(wide_words[1], L"rb+");
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (n <= 0)
        return nullptr;   // no valid UTF-8: no file has that name
    wchar_t* w = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t)));
    std::FILE* fh = nullptr;
    if (w != nullptr && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, w, n) == n)
        fh = _wfopen(w, L"rb+");
    std::free(w);
    return fh;
}

bool standard_streams_on(std::FILE* fh, bool* out, bool* err)
{
    BY_HANDLE_FILE_INFORMATION model;
    if (!GetFileInformationByHandle(handle_of(_fileno(fh)), &model))
        return false;
    bool* is_model[] = {out, err};
    for (int fd = 1; fd <= 2; ++fd) {
        BY_HANDLE_FILE_INFORMATION other;
        HANDLE h = handle_of(fd);
        // A console, a pipe, the null device: not the model file.
        *is_model[fd - 1] = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &other) &&
                            other.dwVolumeSerialNumber == model.dwVolumeSerialNumber &&
                            other.nFileIndexHigh == model.nFileIndexHigh && other.nFileIndexLow == model.nFileIndexLow;
    }
    return true;
}

bool lock_whole_file(std::FILE* fh, bool exclusive)
{
    OVERLAPPED from_start{};
    DWORD flags = exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (LockFileEx(handle_of(_fileno(fh)), flags, 0, MAXDWORD, MAXDWORD, &from_start))
        return true;
    DWORD e = GetLastError();
    return e == ERROR_NOT_SUPPORTED || e == ERROR_INVALID_FUNCTION || e == ERROR_CALL_NOT_IMPLEMENTED;
}

bool seek_file(std::FILE* fh, std::int64_t offset, int whence) { return _fseeki64(fh, offset, whence) == 0; }

std::int64_t file_position(std::FILE* fh) { return _ftelli64(fh); }

void ignore_file_size_signal() {}

bool within_file_size_limit(std::int64_t) { return true; }

bool shield_writing_pass() { return SetConsoleCtrlHandler(ignore_interrupt, TRUE) != 0; }

#else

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

void take_command_line(int*, char***) {}

std::FILE* open_for_update(const char* name) { return std::fopen(name, "rb+"); }

bool standard_streams_on(std::FILE* fh, bool* out, bool* err)
{
    struct stat model;
    if (fstat(fileno(fh), &model) != 0)
        return false;
    bool* is_model[] = {out, err};
    for (int fd = 1; fd <= 2; ++fd) {
        struct stat other;
        *is_model[fd - 1] = fstat(fd, &other) == 0 && other.st_dev == model.st_dev && other.st_ino == model.st_ino;
    }
    return true;
}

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

bool seek_file(std::FILE* fh, std::int64_t offset, int whence)
{
    return fseeko(fh, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t file_position(std::FILE* fh) { return ftello(fh); }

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

bool shield_writing_pass()
{
    sigset_t held;
    if (sigemptyset(&held) != 0 || sigaddset(&held, SIGINT) != 0 || sigaddset(&held, SIGTERM) != 0 ||
        sigaddset(&held, SIGHUP) != 0 || sigaddset(&held, SIGQUIT) != 0)
        return false;
    return sigprocmask(SIG_BLOCK, &held, nullptr) == 0 && std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

#endif
