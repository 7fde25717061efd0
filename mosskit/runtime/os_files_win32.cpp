/*
 * Implements the file operations on Windows, using the C runtime where it suffices and Win32 calls
 * for locking, replacing and error texts. The callers hold C runtime descriptors, so the lock
 * functions first fetch the handle behind one. Locking and unlocking must name the same byte,
 * which is why both build their position from the same two constants.
 */
#include <windows.h>

#include "mosskit/runtime/os_files.hpp"

#include <cerrno>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

// Windows locks are mandatory: a locked byte cannot be read or written
// through another handle. One byte far past any real log's end is locked
// instead, so the lock orders the writers without hiding the data.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
// Together the halves give offset 0x7FFFFFFFFFFFFFFE, one below the largest signed 64-bit value.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

// The descriptor still owns the handle, so it must not be closed separately.
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The system's text for a Win32 error code, without its line end.
std::string system_text(DWORD code) {
    char text[512];
    // Some system messages contain placeholders such as %1; as no arguments are passed, they have
    // to be left unexpanded.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    // Also reached when trimming removed everything.
    if (n == 0) return "Windows error " + std::to_string(code);
    return std::string(text, n);
}

const char* kind_of(unsigned short mode) {
    if ((mode & _S_IFMT) == _S_IFCHR) return "character device";
    if ((mode & _S_IFMT) == _S_IFDIR) return "directory";
    if ((mode & _S_IFMT) == _S_IFIFO) return "pipe";
    return "special file";
}

}  // namespace

int mk_open_private(const char* path, int flags, int mode) {
    // The runtime knows only owner read and write bits, so the default 0666 is masked down to
    // 0600.
    return _open(path, flags | _O_BINARY | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
}

std::FILE* mk_fopen_private(const char* path, const char* mode) {
    return std::fopen(path, (std::string(mode) + "N").c_str());  // N: _O_NOINHERIT
}

MkLock mk_try_lock_file(int fd) {
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return MkLock::taken;
    // A lock held elsewhere shows as this one code, because the request fails at once instead of
    // waiting.
    return GetLastError() == ERROR_LOCK_VIOLATION ? MkLock::held : MkLock::unsupported;
}

void mk_unlock_file(int fd) {
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(handle_of(fd), 0, 1, 0, &at);
}

bool mk_truncate_file(int fd, std::int64_t size) { return _chsize_s(fd, size) == 0; }

std::int64_t mk_file_size(int fd) {
    // The 64-bit variant reports sizes beyond 2 GB correctly.
    struct _stati64 st;
    return _fstati64(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool mk_replace_file(const std::string& from, const std::string& to, std::string& reason) {
    // rename() on Windows refuses an existing target.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    // Win32 calls leave their reason in GetLastError, not errno, and it must be read before
    // another call replaces it.
    reason = system_text(GetLastError());
    return false;
}

bool mk_is_special_file(const std::string& path, std::string& kind) {
    struct _stati64 st;
    if (_stati64(path.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFREG) return false;
    kind = kind_of(st.st_mode);
    return true;
}

bool mk_fd_is_special(int fd, std::string& kind) {
    struct _stati64 st;
    if (_fstati64(fd, &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFREG) return false;
    kind = kind_of(st.st_mode);
    return true;
}

bool mk_fd_is_regular(int fd) {
    struct _stati64 st;
    // The type is a multi-bit field, so it is masked and compared whole.
    return _fstati64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

bool mk_make_dir(const std::string& dir) { return _mkdir(dir.c_str()) == 0; }

void mk_remove_dir(const std::string& dir) { _rmdir(dir.c_str()); }
