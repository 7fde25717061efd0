// Stands in for nvidia-smi: writes the descriptors it was started with, one
// "fd target" line each, to the file named by MK_FD_LIST (replaced whole, so
// a reader never sees half a list), then answers the power query.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main() {
    std::string list;
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
            char target[512] = "";
            const ssize_t n = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
            if (n > 0) target[n] = '\0';
            list += std::string(e->d_name) + " " + target + "\n";
        }
        closedir(d);
    }
    if (const char* out = std::getenv("MK_FD_LIST")) {
        const std::string temp = std::string(out) + ".part";
        if (std::FILE* f = std::fopen(temp.c_str(), "w")) {
            std::fputs(list.c_str(), f);
            std::fclose(f);
            std::rename(temp.c_str(), out);
        }
    }
    std::puts("42.0");
    return 0;
}
