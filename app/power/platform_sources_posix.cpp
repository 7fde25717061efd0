// Linux: the vendors' code where the distribution's packages install it.
#include "app/power/platform_sources.hpp"

std::vector<std::string> nvml_library_paths() { return {"libnvidia-ml.so.1", "libnvidia-ml.so"}; }
std::vector<std::string> adl_library_paths() { return {}; }
std::vector<std::string> igcl_library_paths() { return {}; }
std::vector<std::string> nvidia_smi_paths() { return {"nvidia-smi"}; }

const char* no_gpu_message() { return "voltrace: no GPU found (no nvidia-smi, no DRM/hwmon power sensor)"; }
