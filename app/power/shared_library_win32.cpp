// The Windows side of run-time loading; windows.h stays in this file.
#include <windows.h>

#include <cstring>

#include "app/power/shared_library.hpp"

std::vector<std::string> nvml_library_names() {
    // The normal search order first; older drivers keep it beside nvidia-smi.
    return {"nvml.dll", "%ProgramFiles%\\NVIDIA Corporation\\NVSMI\\nvml.dll"};
}

void* load_library(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        char path[MAX_PATH];
        DWORD n = ExpandEnvironmentStringsA(name.c_str(), path, sizeof path);
        if (n == 0 || n > sizeof path) continue;
        // A full path also lets the DLLs beside it be found, as they are for
        // a DLL that the search order finds.
        DWORD flags = std::strchr(path, '\\') ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
        if (HMODULE library = LoadLibraryExA(path, nullptr, flags)) return library;
    }
    return nullptr;
}

void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unload_library(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}
