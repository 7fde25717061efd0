// AMD's display library (ADL), loaded at run time on Windows: each AMD GPU's
// board power, else its ASIC power, in whole watts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/power/power_source.hpp"

// The first AMD GPU; once the library is up, others() gives the further ones.
// One GPU per physical adapter: the adapters ADL lists for each output of a
// GPU share its bus, device and function. library_paths are tried in order
// (see adl_library_paths).
std::unique_ptr<PowerSource> adl_source(const std::vector<std::string>& library_paths);
