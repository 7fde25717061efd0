// Creating the missing parent directories of an output file (CSV log, PNG).
#pragma once

#include <string>

// Creates each directory prefix of path's directory part in turn, "/" being the
// only separator; the prefix "." is skipped, and nothing happens when the only
// "/" is the first character. Errors are ignored: an existing directory is the
// normal case, and a real failure shows when the file itself is opened.
void mk_make_parent_dirs(const std::string& path);
