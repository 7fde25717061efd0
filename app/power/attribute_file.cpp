#include "app/power/attribute_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// Windows has no FIFOs among files; the descriptor must still not reach children.
int open_for_reading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int read_some(int fd, char* buf, unsigned size) { return _read(fd, buf, size); }
void close_fd(int fd) { _close(fd); }
bool regular(int fd) {
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
#else
int open_for_reading(const char* path) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}
int read_some(int fd, char* buf, unsigned size) { return static_cast<int>(read(fd, buf, size)); }
void close_fd(int fd) { close(fd); }
bool regular(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
// A kept file still is what its path names: not unlinked (a removed or
// replaced file keeps reading its old text through the descriptor), regular.
bool still_there(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_nlink > 0 && S_ISREG(st.st_mode);
}
// The first line of a kept file, read from offset 0 without moving it.
bool pread_line(int fd, std::string& line) {
    char buf[kMaxLineBytes + 2];  // one byte past the longest line, as below
    std::size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof buf && (n = pread(fd, buf + got, sizeof buf - got, static_cast<off_t>(got))) > 0)
        got += static_cast<std::size_t>(n);
    return n >= 0 && first_line_of(std::string(buf, got), got < sizeof buf, line);
}
#endif

}  // namespace

bool first_line_of(const std::string& text, bool complete, std::string& line) {
    std::size_t end = text.find('\n');
    if (end == std::string::npos) {
        if (!complete || text.empty()) return false;
        end = text.size();
    }
    if (end > kMaxLineBytes) return false;
    line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

namespace {

// The first line of an open regular file, read from its current position.
bool read_line_of(int fd, std::string& line) {
    // One byte past the longest line tells a long line from a short one.
    char buf[kMaxLineBytes + 2];
    std::string text;
    int n = 0;
    while (text.size() < sizeof buf && (n = read_some(fd, buf, static_cast<unsigned>(sizeof buf - text.size()))) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    return n >= 0 && first_line_of(text, text.size() < sizeof buf, line);
}

}  // namespace

bool read_attribute_line(const std::string& path, std::string& line) {
    int fd = open_for_reading(path.c_str());
    if (fd < 0) return false;
    bool ok = regular(fd) && read_line_of(fd, line);
    close_fd(fd);
    return ok;
}

KeptAttribute::~KeptAttribute() { close_kept(); }

KeptAttribute::KeptAttribute(KeptAttribute&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

KeptAttribute& KeptAttribute::operator=(KeptAttribute&& other) noexcept {
    if (this != &other) {
        close_kept();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void KeptAttribute::close_kept() {
    if (fd_ >= 0) close_fd(fd_);
    fd_ = -1;
}

bool KeptAttribute::read_line(std::string& line) {
#if defined(_WIN32)
    return read_attribute_line(path_, line);
#else
    if (fd_ >= 0 && still_there(fd_) && pread_line(fd_, line)) return true;
    // None kept yet, or the one kept is gone: the path again, as a first read.
    close_kept();
    fd_ = open_for_reading(path_.c_str());
    if (fd_ < 0) return false;
    if (regular(fd_) && read_line_of(fd_, line)) return true;
    close_kept();
    return false;
#endif
}
