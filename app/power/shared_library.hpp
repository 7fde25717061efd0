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
