// What this platform offers discovery: where the system keeps the vendors'
// libraries and tools, and the words for a machine where none answered.
#pragma once

#include <string>
#include <vector>

// Candidates in the order tried. On Windows every one is a full path, from the
// system folder (GetSystemDirectoryW) and, for NVIDIA's, then from
// %ProgramFiles%\NVIDIA Corporation\NVSMI: never a bare name, which the
// search order would also look for in the program's and the current folder.
// On Linux the dynamic loader and PATH find what the distribution installed,
// and ADL and IGCL do not exist.
std::vector<std::string> nvml_library_paths();
std::vector<std::string> adl_library_paths();
std::vector<std::string> igcl_library_paths();
std::vector<std::string> nvidia_smi_paths();

// The line printed when discovery found no GPU.
const char* no_gpu_message();
