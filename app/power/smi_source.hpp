// NVIDIA's nvidia-smi tool, started without a shell for each reading and
// given a deadline, so a wedged driver cannot hold the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/power/power_source.hpp"

// How long a reading may take before the child is killed, seconds.
inline constexpr double kSmiDeadlineSeconds = 3.0;

// The program and the query it answers with the draw in watts, one GPU per line.
std::vector<std::string> nvidia_smi_argv();

// The first GPU's line; once it answered, others() gives one source per
// further line. pci_root is where the NVIDIA display devices' runtime state
// is read.
std::unique_ptr<PowerSource> nvidia_smi_source(const std::string& pci_root);
