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

bool read_attribute_line(const std::string& path, std::string& line) {
    int fd = open_for_reading(path.c_str());
    if (fd < 0) return false;
    bool ok = false;
    if (regular(fd)) {
        // One byte past the longest line tells a long line from a short one.
        char buf[kMaxLineBytes + 2];
        std::string text;
        int n = 0;
        while (text.size() < sizeof buf && (n = read_some(fd, buf, static_cast<unsigned>(sizeof buf - text.size()))) > 0)
            text.append(buf, static_cast<std::size_t>(n));
        ok = n >= 0 && first_line_of(text, text.size() < sizeof buf, line);
    }
    close_fd(fd);
    return ok;
}
