// The few spellings that differ between POSIX and Windows in code that is
// otherwise the same on both: the headers of the descriptor calls (close,
// read, write, getpid), the line end of text files, path separators, flags
// one platform lacks and the thread-safe UTC time. Everything larger lives
// in a *_posix.cpp / *_win32.cpp pair.
#pragma once

#include <ctime>
#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#if defined(_WIN32)
// Files are opened in binary mode, so Windows' text line end is spelled out.
inline constexpr const char* kMkLineEnd = "\r\n";
inline constexpr const char* kMkPathSeparators = "/\\";  // Windows takes either
#else
inline constexpr const char* kMkLineEnd = "\n";
inline constexpr const char* kMkPathSeparators = "/";
#endif

// Windows has no FIFOs and no terminals among files: its open() never blocks
// on one and never makes one the controlling terminal.
#if defined(_WIN32)
inline constexpr int kMkONonblock = 0;
inline constexpr int kMkONoctty = 0;
#else
inline constexpr int kMkONonblock = O_NONBLOCK;
inline constexpr int kMkONoctty = O_NOCTTY;
#endif

// time as broken-down UTC, without the shared buffer of gmtime().
inline std::tm mk_utc_time(std::time_t time) {
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &time);
#else
    gmtime_r(&time, &utc);
#endif
    return utc;
}
