// One line from a small sysfs attribute, read so that nothing can hang on it.
#pragma once

#include <string>

// The longest line taken from an attribute or a tool's output, bytes; a longer
// one is not a number.
inline constexpr std::size_t kMaxLineBytes = 63;

// The first line of the file at path, without its line end. False when the
// path is not a regular file (a FIFO would block for ever, a directory has no
// line), cannot be opened or read, holds no line, or its first line is longer
// than kMaxLineBytes. Opened without blocking and close-on-exec.
bool read_attribute_line(const std::string& path, std::string& line);

// The first line of a complete text: false when there is none or it is too long.
bool first_line_of(const std::string& text, bool complete, std::string& line);

// For the platform files: the descriptor of path opened as read_attribute_line
// opens it (-1 on failure), and the first line of an open file from its
// current position.
int open_attribute(const std::string& path);
bool read_line_of(int fd, std::string& line);

// An attribute read again and again (every tick): kept open and read anew
// from its start, so a read walks no path. The file is opened again when the
// one kept is gone (unlinked, or its device removed) or no longer a regular
// file, so a file that vanishes or is replaced reads as read_attribute_line
// would read it. On Windows, where an open file cannot be removed, each read
// opens it as read_attribute_line does.
class KeptAttribute {
public:
    KeptAttribute() = default;
    explicit KeptAttribute(std::string path) : path_(std::move(path)) {}
    ~KeptAttribute();
    KeptAttribute(KeptAttribute&& other) noexcept;
    KeptAttribute& operator=(KeptAttribute&& other) noexcept;
    KeptAttribute(const KeptAttribute&) = delete;
    KeptAttribute& operator=(const KeptAttribute&) = delete;

    const std::string& path() const { return path_; }
    // As read_attribute_line(path(), line).
    bool read_line(std::string& line);
    // The last read worked and the file kept is still linked and regular,
    // asked of its descriptor without a walk down the path; false when none
    // is kept (after a failed read, and always on Windows). A removed
    // device's sysfs file may still look linked: its next read fails. A yes
    // vouches for the next read, which then asks the descriptor nothing more:
    // a source asks whether its file is there just before reading it.
    bool still_there() const;
    // Lets the next read trust the kept descriptor without asking it: for a
    // file that lives and dies with another just found still there (a
    // device's runtime_status beside its power file).
    void vouch_for_next_read() const { vouched_ = fd_ >= 0; }

private:
    void close_kept();
    std::string path_;
    int fd_ = -1;  // kept only while the last read worked
    mutable bool vouched_ = false;  // a yes or a vouch since the last read
};
