// Where the GPU's power draw can be read: the nvidia-smi tool and the hwmon
// power files, and one reading from each.
#pragma once

#include <cstddef>
#include <string>

// The two directories discovery walks; tests point them at fixture trees.
struct PowerRoots {
    std::string drm = "/sys/class/drm";
    std::string hwmon = "/sys/class/hwmon";
};

// The query nvidia-smi answers with the draw in watts, one GPU per line.
const char* nvidia_smi_command();

// First line (at most 63 bytes) of the nvidia-smi query into line; false when
// the command cannot be started or prints nothing.
bool read_nvidia_smi_line(char* line, std::size_t size);

// First line (at most 63 bytes) of a power file into line; false when the file
// does not open or yields no line.
bool read_power_file_line(const char* path, char* line, std::size_t size);

// Finds the first readable power1_average/power1_input file under the roots
// and writes its path, cut to 511 characters, into path (512 bytes).
bool find_power_file(const PowerRoots& roots, char (&path)[512]);
