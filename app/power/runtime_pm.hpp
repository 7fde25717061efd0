// A GPU's runtime power state, read from sysfs without waking the GPU.
#pragma once

#include <string>
#include <vector>

#include "app/power/attribute_file.hpp"

// True when device_dir/power/runtime_status reads "suspended" or
// "suspending"; any other state, or none readable, is awake.
bool device_asleep(const std::string& device_dir);
// The same for a runtime_status kept open by the caller (read every tick).
bool device_asleep(KeptAttribute& runtime_status);
// The file device_asleep reads.
std::string runtime_status_file(const std::string& device_dir);

// The NVIDIA display functions (vendor 0x10de, class 0x03xxxx) under the PCI
// devices directory, as full paths in bus order.
std::vector<std::string> nvidia_display_devices(const std::string& pci_root);

// True when one of them sleeps: running nvidia-smi or initialising NVML would
// wake it.
bool any_nvidia_asleep(const std::string& pci_root);

// NVML's bus id ("00000000:01:00.0") as sysfs names the device ("0000:01:00.0").
std::string sysfs_bus_id(const std::string& nvml_bus_id);
