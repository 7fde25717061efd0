// The Windows side of run-time loading; windows.h stays in this file.
#include <windows.h>

#include "app/power/shared_library.hpp"
#include "app/power/wide_path.hpp"

void* load_library(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::wstring full = full_path(path);
        if (full.empty()) continue;
        // The DLL's own folder and the system folder only, never the search
        // order's program and current folders or PATH, for what it imports.
        if (HMODULE library = LoadLibraryExW(full.c_str(), nullptr,
                                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
            return library;
    }
    return nullptr;
}

void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unload_library(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}
