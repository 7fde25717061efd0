// The POSIX side of run-time loading.
#include "app/power/shared_library.hpp"

#include <dlfcn.h>

std::vector<std::string> nvml_library_names() { return {"libnvidia-ml.so.1", "libnvidia-ml.so"}; }

void* load_library(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    return nullptr;
}

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

void unload_library(void* library) {
    if (library) dlclose(library);
}
