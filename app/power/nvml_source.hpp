// NVIDIA's management library (NVML), loaded at run time: each device's power
// draw, energy counter and enforced limit without starting a process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/power/power_source.hpp"

// Device 0; once it answered, others() gives the further devices. library_paths
// are tried in order (see nvml_library_paths); pci_root is where the NVIDIA
// devices' runtime state is read.
std::unique_ptr<PowerSource> nvml_source(const std::vector<std::string>& library_paths,
                                         const std::string& pci_root);
