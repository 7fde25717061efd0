// Intel's graphics control library (IGCL), loaded at run time on Windows:
// each Intel GPU's draw from the increase of its energy counter over the
// telemetry's own time stamp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/power/power_source.hpp"

// The first Intel GPU; once the library is up, others() gives the further
// ones. library_paths are tried in order (see igcl_library_paths).
std::unique_ptr<PowerSource> igcl_source(const std::vector<std::string>& library_paths);
