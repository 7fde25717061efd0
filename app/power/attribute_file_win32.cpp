// A kept attribute on Windows, where an open file cannot be removed: each
// read opens the path again.
#include "app/power/attribute_file.hpp"

bool KeptAttribute::read_line(std::string& line) { return read_attribute_line(path_, line); }

bool KeptAttribute::still_there() const { return false; }
