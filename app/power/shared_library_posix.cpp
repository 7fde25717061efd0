// The POSIX side of run-time loading.
#include "app/power/shared_library.hpp"

#include <dlfcn.h>

void* load_library(const std::vector<std::string>& paths) {
    // RTLD_NOW resolves functions at load, so a library with unresolved ones is passed over here
    // instead of failing at a later call.
    for (const std::string& path : paths)
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    return nullptr;
}

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

void unload_library(void* library) {
    // SharedLibrary may unload twice, the second time with null.
    if (library) dlclose(library);
}
