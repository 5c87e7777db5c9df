// SPDX-License-Identifier: MIT
#include "files.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#else
#include <sys/stat.h>
#endif

#ifdef _WIN32

namespace {

std::FILE* open_wide(const char* name, const wchar_t* mode)
{
    // The length -1 makes the count include the terminating null, so "a.ply" gives n = 6 and the
    // converted name needs no terminator added.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (n <= 0)
        return nullptr;   // no valid UTF-8: no file has that name
    wchar_t* w = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t)));
    std::FILE* fh = nullptr;
    // A failed allocation or conversion leaves fh null and still reaches the free, which accepts
    // null.
    if (w != nullptr && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, w, n) == n)
        fh = _wfopen(w, mode);
    std::free(w);
    return fh;
}

} // namespace

std::FILE* open_for_reading(const char* name) { return open_wide(name, L"rb"); }

std::FILE* open_for_writing(const char* name) { return open_wide(name, L"wb"); }

// In text mode the C runtime would write each "\n" as "\r\n".
void binary_standard_output() { (void)_setmode(_fileno(stdout), _O_BINARY); }

#else

std::FILE* open_for_reading(const char* name)
{
    std::FILE* fh = std::fopen(name, "rb");
    struct stat st;
    // Opening a directory with "rb" can succeed on POSIX, so the type is asked of the open
    // descriptor, not of the name.
    if (fh != nullptr && (fstat(fileno(fh), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(fh);
        return nullptr;
    }
    return fh;
}

std::FILE* open_for_writing(const char* name) { return std::fopen(name, "wb"); }

void binary_standard_output() {}

#endif
