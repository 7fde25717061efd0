// Where discovery looks, and every GPU power source it finds there, in the
// order they are preferred. Nothing here reads a GPU: candidates are probed
// by sampling, which passes over the ones that sleep.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/power/emi_source.hpp"
#include "app/power/power_source.hpp"

// The places discovery walks; tests point them at fixture trees.
struct PowerRoots {
    std::string drm = "/sys/class/drm";
    std::string hwmon = "/sys/class/hwmon";
    std::string pci = "/sys/bus/pci/devices";
    // The vendors' libraries and nvidia-smi, each list tried in order; empty:
    // where the system keeps them (platform_sources.hpp).
    std::vector<std::string> nvml;
    std::vector<std::string> adl;
    std::vector<std::string> igcl;
    std::vector<std::string> nvidia_smi;
    EnergyMeters energy_meters;  // null: energy_meter_devices
};

// In the order preferred; the first that answers is the primary GPU.
struct PowerCandidates {
    std::unique_ptr<PowerSource> nvml;  // NVIDIA's GPUs
    // Other vendors' libraries, ADL then IGCL, each with GPUs of its own.
    std::vector<std::unique_ptr<PowerSource>> libraries;
    std::unique_ptr<PowerSource> nvidia_smi;  // NVIDIA's GPUs again: only when NVML gave none
    // One per hwmon directory: DRM cards first, then GPU devices of the hwmon
    // class, each in numeric order; then the energy meter's integrated GPU.
    std::vector<std::unique_ptr<PowerSource>> files;
};

// True for the hwmon names of GPU drivers; anything else under the hwmon
// class (zenpower, amd_energy, a battery or a charger) is not a GPU.
bool gpu_hwmon_name(const std::string& name);

PowerCandidates power_candidates(const PowerRoots& roots);
