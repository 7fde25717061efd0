// A vendor library loaded at run time (dlopen, LoadLibrary): no SDK needed.
#pragma once

#include <string>
#include <vector>

// The names tried for NVIDIA's management library, in order.
std::vector<std::string> nvml_library_names();

// The first of names that loads, or null. Environment references
// (%ProgramFiles%) are expanded on Windows.
void* load_library(const std::vector<std::string>& names);
void* library_symbol(void* library, const char* name);
void unload_library(void* library);
