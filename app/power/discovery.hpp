// Where discovery looks, and every GPU power source it finds there, in the
// order they are preferred. Nothing here reads a GPU: candidates are probed
// by sampling, which passes over the ones that sleep.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/power/power_source.hpp"

// The places discovery walks; tests point them at fixture trees.
struct PowerRoots {
    std::string drm = "/sys/class/drm";
    std::string hwmon = "/sys/class/hwmon";
    std::string pci = "/sys/bus/pci/devices";
    std::vector<std::string> nvml;  // library names; empty: nvml_library_names()
};

struct PowerCandidates {
    std::unique_ptr<PowerSource> nvml;        // taken outright when it answers
    std::unique_ptr<PowerSource> nvidia_smi;  // preferred over the files when it answers
    // One per hwmon directory: DRM cards first, then GPU devices of the hwmon
    // class, each in numeric order.
    std::vector<std::unique_ptr<PowerSource>> files;
};

// True for the hwmon names of GPU drivers; anything else under the hwmon
// class (zenpower, amd_energy, a battery or a charger) is not a GPU.
bool gpu_hwmon_name(const std::string& name);

PowerCandidates power_candidates(const PowerRoots& roots);
