// A kept attribute on POSIX: the descriptor stays open and each read starts
// at offset 0 again.
#include "app/power/attribute_file.hpp"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "mosskit/runtime/os_files.hpp"

namespace {

// A kept file still is what its path names: not unlinked (a removed or
// replaced file keeps reading its old text through the descriptor), regular.
bool names_its_path(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_nlink > 0 && S_ISREG(st.st_mode);
}

// The first line of a kept file, read from offset 0 without moving it. A
// line end in what came settles the line: no second read to meet the end of
// the file.
bool pread_line(int fd, std::string& line) {
    char buf[kMaxLineBytes + 2];  // one byte past the longest line, as read_line_of
    std::size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof buf && std::memchr(buf, '\n', got) == nullptr &&
           (n = pread(fd, buf + got, sizeof buf - got, static_cast<off_t>(got))) > 0)
        got += static_cast<std::size_t>(n);
    return n >= 0 && first_line_of(std::string(buf, got), got < sizeof buf, line);
}

}  // namespace

bool KeptAttribute::read_line(std::string& line) {
    const bool vouched = vouched_;
    vouched_ = false;
    if (fd_ >= 0 && (vouched || names_its_path(fd_)) && pread_line(fd_, line)) return true;
    // None kept yet, or the one kept is gone: the path again, as a first read.
    close_kept();
    fd_ = open_attribute(path_);
    if (fd_ < 0) return false;
    if (mk_fd_is_regular(fd_) && read_line_of(fd_, line)) return true;
    close_kept();
    return false;
}

bool KeptAttribute::still_there() const {
    vouched_ = fd_ >= 0 && names_its_path(fd_);
    return vouched_;
}
