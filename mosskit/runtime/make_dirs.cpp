/*
 * Walks a path from left to right and creates each missing directory on the way, keeping a list of
 * those it made. A caller whose output then fails hands that list back, and it is undone from the
 * end, since a parent cannot go before its children.
 */
#include "mosskit/runtime/make_dirs.hpp"

#include <cstring>

#include "mosskit/runtime/os_files.hpp"
#include "mosskit/runtime/platform.hpp"

namespace {

// True when the directory was created now.
bool make_dir(const std::string& dir) { return !dir.empty() && dir != "." && mk_make_dir(dir); }

// strchr also matches the terminating zero of the set, so a '\0' in the path has to be ruled out
// first.
bool separator(char c) { return c != '\0' && std::strchr(kMkPathSeparators, c) != nullptr; }

}  // namespace

std::vector<std::string> mk_make_parent_dirs(const std::string& path) {
    std::vector<std::string> made;
    const std::size_t last = path.find_last_of(kMkPathSeparators);
    if (last == std::string::npos || last == 0) return made;
    std::string prefix;
    for (std::size_t i = 0; i < last; ++i) {
        if (!separator(path[i])) {
            prefix += path[i];
            continue;
        }
        // For "/a/b/f.csv" the first prefix is empty and make_dir skips it; then come "/a" and,
        // after the loop, "/a/b".
        if (make_dir(prefix)) made.push_back(prefix);
        prefix += path[i];
    }
    if (make_dir(prefix)) made.push_back(prefix);
    return made;
}

void mk_remove_made_dirs(const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) mk_remove_dir(*it);
}
