// SPDX-License-Identifier: MIT
// A text of console_text.h with its words put in, as a string, by the C
// library's snprintf, as kaldofen prints its report: %s, %c and %d, and
// "%.9g" of a double (exact in glibc, wasi-libc and MinGW's own stdio).
#pragma once

#include <cstdio>
#include <string>

template <typename... Args> std::string printed(const char* format, Args... args)
{
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(&out[0], out.size() + 1, format, args...);
    return out;
}
