// A vendor library loaded at run time (dlopen, LoadLibraryExW): no SDK needed.
#pragma once

#include <string>
#include <vector>

// The first of paths that loads, or null. On Windows only full paths are
// loaded, and what they import is found only beside them and in the system
// folder; anything else is passed over.
void* load_library(const std::vector<std::string>& paths);
void* library_symbol(void* library, const char* name);
void unload_library(void* library);

// A library loaded for the lifetime of this value, with typed entry points.
class SharedLibrary {
public:
    explicit SharedLibrary(const std::vector<std::string>& paths) : handle_(load_library(paths)) {}
    ~SharedLibrary() { unload(); }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // Points fn at the entry point symbol; false when there is none.
    template <typename Fn>
    bool bind(Fn& fn, const char* symbol) const {
        fn = handle_ ? reinterpret_cast<Fn>(library_symbol(handle_, symbol)) : nullptr;
        return fn != nullptr;
    }
    void unload() {
        unload_library(handle_);
        handle_ = nullptr;
    }

private:
    void* handle_;
};
