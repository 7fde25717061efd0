#include "mosskit/runtime/make_dirs.hpp"

#if defined(_WIN32)
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace {

void make_dir(const std::string& dir) {
    if (dir.empty() || dir == ".") return;
#if defined(_WIN32)
    _mkdir(dir.c_str());
#else
    mkdir(dir.c_str(), 0777);  // the umask decides the final bits
#endif
}

}  // namespace

void mk_make_parent_dirs(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    std::string prefix;
    for (std::size_t i = 0; i < slash; ++i) {
        if (path[i] != '/') {
            prefix += path[i];
            continue;
        }
        make_dir(prefix);
        prefix += '/';
    }
    make_dir(prefix);
}
