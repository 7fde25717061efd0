// Windows: the vendors' code by full path from the folders the drivers install
// it into; windows.h stays in this file.
#include <windows.h>

#include "app/power/platform_sources.hpp"
#include "app/power/wide_path.hpp"

namespace {

// "C:\Windows\System32"; empty if the system does not say.
std::string system_folder() {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::string() : narrow(dir);
}

// Where older NVIDIA drivers keep nvml.dll and nvidia-smi.exe.
std::string nvsmi_folder() {
    wchar_t dir[MAX_PATH];
    DWORD n = ExpandEnvironmentStringsW(L"%ProgramFiles%\\NVIDIA Corporation\\NVSMI", dir, MAX_PATH);
    // An unset variable stays unexpanded, which is no full path.
    if (n == 0 || n > MAX_PATH || dir[0] == L'%') return std::string();
    return narrow(dir);
}

std::vector<std::string> in_folders(const std::vector<std::string>& folders, const char* file) {
    std::vector<std::string> paths;
    for (const std::string& folder : folders)
        if (!folder.empty()) paths.push_back(folder + "\\" + file);
    return paths;
}

}  // namespace

std::vector<std::string> nvml_library_paths() { return in_folders({system_folder(), nvsmi_folder()}, "nvml.dll"); }
std::vector<std::string> adl_library_paths() { return in_folders({system_folder()}, "atiadlxx.dll"); }
std::vector<std::string> igcl_library_paths() { return in_folders({system_folder()}, "ControlLib.dll"); }
std::vector<std::string> nvidia_smi_paths() {
    return in_folders({system_folder(), nvsmi_folder()}, "nvidia-smi.exe");
}

const char* no_gpu_message() {
    return "voltrace: no GPU found (no NVML, ADL, IGCL, nvidia-smi or energy meter)";
}
