#include "app/power_source.hpp"

#include <cstdio>
#include <cstring>
#include <dirent.h>

#include "mosskit/runtime/os_files.hpp"

#if defined(_WIN32)
#define popen _popen
#define pclose _pclose
#endif

const char* nvidia_smi_command() {
    // cmd.exe has no /dev/null; NUL is its bit bucket.
#if defined(_WIN32)
    return "nvidia-smi --query-gpu=power.draw --format=csv,noheader,nounits 2>NUL";
#else
    return "nvidia-smi --query-gpu=power.draw --format=csv,noheader,nounits 2>/dev/null";
#endif
}

bool read_nvidia_smi_line(char* line, std::size_t size) {
    FILE* pipe = popen(nvidia_smi_command(), "r");
    if (!pipe) return false;
    bool got = std::fgets(line, static_cast<int>(size), pipe) != nullptr;
    pclose(pipe);
    return got;
}

bool read_power_file_line(const char* path, char* line, std::size_t size) {
    FILE* f = mk_fopen_private(path, "r");
    if (!f) return false;
    bool got = std::fgets(line, static_cast<int>(size), f) != nullptr;
    std::fclose(f);
    return got;
}

namespace {

bool starts_with_hwmon(const char* name) { return std::strncmp(name, "hwmon", 5) == 0; }

// Tries power1_average, then power1_input, inside one hwmon directory.
bool try_hwmon_dir(const char* dir, const char* entry, char (&path)[512]) {
    static const char* const kFiles[] = {"power1_average", "power1_input"};
    for (const char* file : kFiles) {
        char candidate[1024];
        std::snprintf(candidate, sizeof candidate, "%.700s/%.200s/%s", dir, entry, file);
        char line[64];
        if (read_power_file_line(candidate, line, sizeof line)) {
            std::snprintf(path, sizeof path, "%.511s", candidate);
            return true;
        }
    }
    return false;
}

// Every hwmon* entry of dir is a hwmon directory to try.
bool search_hwmon_entries(const char* dir, char (&path)[512]) {
    DIR* d = opendir(dir);
    if (!d) return false;
    bool found = false;
    while (!found) {
        dirent* e = readdir(d);
        if (!e) break;
        if (starts_with_hwmon(e->d_name)) found = try_hwmon_dir(dir, e->d_name, path);
    }
    closedir(d);
    return found;
}

// A DRM card keeps its hwmon directories under <card>/device/hwmon.
bool search_drm(const std::string& root, char (&path)[512]) {
    DIR* d = opendir(root.c_str());
    if (!d) return false;
    bool found = false;
    while (!found) {
        dirent* e = readdir(d);
        if (!e) break;
        if (e->d_name[0] == '.') continue;
        char candidate[1024];
        std::snprintf(candidate, sizeof candidate, "%s/%s/device/hwmon", root.c_str(), e->d_name);
        found = search_hwmon_entries(candidate, path);
    }
    closedir(d);
    return found;
}

}  // namespace

bool find_power_file(const PowerRoots& roots, char (&path)[512]) {
    // The hwmon class lists the hwmon directories themselves (hwmon/hwmon3),
    // so its entries are tried directly rather than one level further down.
    return search_drm(roots.drm, path) || search_hwmon_entries(roots.hwmon.c_str(), path);
}
