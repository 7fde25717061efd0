/*
 * Implements the file operations with POSIX calls, mostly one call per function, turning its
 * result into a bool, a size or an MkLock value. Nothing is kept between calls: descriptors belong
 * to the caller, and a lock lasts until it is released or the open file is closed.
 */
#include "mosskit/runtime/os_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISSOCK(mode)) return "socket";
    if (S_ISCHR(mode)) return "character device";
    if (S_ISBLK(mode)) return "block device";
    if (S_ISDIR(mode)) return "directory";
    return "special file";
}

}  // namespace

int mk_open_private(const char* path, int flags, int mode) {
    return open(path, flags | O_CLOEXEC, mode);
}

std::FILE* mk_fopen_private(const char* path, const char* mode) {
    // "r" becomes "re".
    return std::fopen(path, (std::string(mode) + "e").c_str());  // glibc: O_CLOEXEC
}

MkLock mk_try_lock_file(int fd) {
    int r;
    // A signal can interrupt the call even without waiting, so it is repeated. flock locks belong
    // to the open file, so a second open in this same process also finds it held.
    do r = flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) return MkLock::taken;
    // Any error other than "would block" counts as no locking.
    return errno == EWOULDBLOCK ? MkLock::held : MkLock::unsupported;
}

void mk_unlock_file(int fd) { flock(fd, LOCK_UN); }

bool mk_truncate_file(int fd, std::int64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }

std::int64_t mk_file_size(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool mk_replace_file(const std::string& from, const std::string& to, std::string& reason) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

bool mk_is_special_file(const std::string& path, std::string& kind) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is not special.
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    kind = kind_of(st.st_mode);
    return true;
}

bool mk_fd_is_special(int fd, std::string& kind) {
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) return false;
    kind = kind_of(st.st_mode);
    return true;
}

bool mk_fd_is_regular(int fd) {
    struct stat st;
    // A failed fstat gives false here and in mk_fd_is_special too, so neither is the negation of
    // the other.
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool mk_make_dir(const std::string& dir) { return mkdir(dir.c_str(), 0777) == 0; }

void mk_remove_dir(const std::string& dir) { rmdir(dir.c_str()); }
