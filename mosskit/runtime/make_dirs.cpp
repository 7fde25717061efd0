#include "mosskit/runtime/make_dirs.hpp"

#include <cstring>

#if defined(_WIN32)
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// True when the directory was created now.
bool make_dir(const std::string& dir) {
    if (dir.empty() || dir == ".") return false;
#if defined(_WIN32)
    return _mkdir(dir.c_str()) == 0;
#else
    return mkdir(dir.c_str(), 0777) == 0;  // the umask decides the final bits
#endif
}

#if defined(_WIN32)
const char* const kSeparators = "/\\";  // Windows takes either
#else
const char* const kSeparators = "/";
#endif

bool separator(char c) { return c != '\0' && std::strchr(kSeparators, c) != nullptr; }

}  // namespace

std::vector<std::string> mk_make_parent_dirs(const std::string& path) {
    std::vector<std::string> made;
    const std::size_t last = path.find_last_of(kSeparators);
    if (last == std::string::npos || last == 0) return made;
    std::string prefix;
    for (std::size_t i = 0; i < last; ++i) {
        if (!separator(path[i])) {
            prefix += path[i];
            continue;
        }
        if (make_dir(prefix)) made.push_back(prefix);
        prefix += path[i];
    }
    if (make_dir(prefix)) made.push_back(prefix);
    return made;
}

void mk_remove_made_dirs(const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
#if defined(_WIN32)
        _rmdir(it->c_str());
#else
        rmdir(it->c_str());
#endif
    }
}
