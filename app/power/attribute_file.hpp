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
