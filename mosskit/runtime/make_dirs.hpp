// Creating the missing parent directories of an output file (CSV log, PNG).
#pragma once

#include <string>
#include <vector>

// Creates each directory prefix of path's directory part in turn, "/" being
// the separator (on Windows "\\" too); the prefix "." is skipped, and nothing
// happens when the only separator is the first character. Errors are ignored:
// an existing directory is the normal case, and a real failure shows when the
// file itself is opened.
// Returns the directories this call created, outermost first.
std::vector<std::string> mk_make_parent_dirs(const std::string& path);

// Removes directories made by mk_make_parent_dirs, innermost first, so a
// failed output leaves nothing behind; directories that are not empty stay.
void mk_remove_made_dirs(const std::vector<std::string>& made);
