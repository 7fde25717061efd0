#include "app/power/attribute_file.hpp"

#include "mosskit/runtime/os_files.hpp"
#include "mosskit/runtime/platform.hpp"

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
    // Non-blocking: opening a FIFO without a writer would otherwise wait for one.
    int fd = mk_open_private(path.c_str(), O_RDONLY | kMkONonblock | kMkONoctty);
    if (fd < 0) return false;
    bool ok = false;
    if (mk_fd_is_regular(fd)) {
        // One byte past the longest line tells a long line from a short one.
        char buf[kMaxLineBytes + 2];
        std::string text;
        int n = 0;
        while (text.size() < sizeof buf &&
               (n = static_cast<int>(read(fd, buf, static_cast<unsigned>(sizeof buf - text.size())))) > 0)
            text.append(buf, static_cast<std::size_t>(n));
        ok = n >= 0 && first_line_of(text, text.size() < sizeof buf, line);
    }
    close(fd);
    return ok;
}
