/*
 * Opens a path without blocking, reads a bounded buffer and cuts out the first line, with the
 * length rule kept in first_line_of. KeptAttribute's ownership of its descriptor is handled here
 * too, -1 meaning that none is held.
 */
#include "app/power/attribute_file.hpp"

#include "mosskit/runtime/os_files.hpp"
#include "mosskit/runtime/platform.hpp"

bool first_line_of(const std::string& text, bool complete, std::string& line) {
    std::size_t end = text.find('\n');
    if (end == std::string::npos) {
        // Text without a line end may have been cut short, so "42" passes only when complete.
        if (!complete || text.empty()) return false;
        end = text.size();
    }
    if (end > kMaxLineBytes) return false;
    line = text.substr(0, end);
    // Stripped after the length check, so a carriage return counts towards the 63 bytes.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool read_line_of(int fd, std::string& line) {
    // One byte past the longest line tells a long line from a short one.
    char buf[kMaxLineBytes + 2];
    std::string text;
    int n = 0;
    while (text.size() < sizeof buf &&
           (n = static_cast<int>(read(fd, buf, static_cast<unsigned>(sizeof buf - text.size())))) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    // A full buffer of 65 bytes may have more behind it and so is not complete.
    return n >= 0 && first_line_of(text, text.size() < sizeof buf, line);
}

int open_attribute(const std::string& path) {
    // Non-blocking: opening a FIFO without a writer would otherwise wait for one.
    return mk_open_private(path.c_str(), O_RDONLY | kMkONonblock | kMkONoctty);
}

bool read_attribute_line(const std::string& path, std::string& line) {
    int fd = open_attribute(path);
    if (fd < 0) return false;
    bool ok = mk_fd_is_regular(fd) && read_line_of(fd, line);
    close(fd);
    return ok;
}

KeptAttribute::~KeptAttribute() { close_kept(); }

KeptAttribute::KeptAttribute(KeptAttribute&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    // Otherwise both objects would close the same descriptor.
    other.fd_ = -1;
}

KeptAttribute& KeptAttribute::operator=(KeptAttribute&& other) noexcept {
    if (this != &other) {
        // Closing comes before fd_ is overwritten, or the old descriptor would leak.
        close_kept();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void KeptAttribute::close_kept() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    vouched_ = false;
}
