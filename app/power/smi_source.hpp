// NVIDIA's nvidia-smi tool, started without a shell for each reading; a
// reading the sampler's deadline cuts short (a wedged driver) ends the child.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/power/platform_sources.hpp"
#include "app/power/power_source.hpp"

// The query that nvidia-smi answers with the draw in watts, one GPU per line.
std::vector<std::string> nvidia_smi_arguments();

// The first GPU's line; once a run has ended, others() gives one source per
// further line. pci_root is where the NVIDIA display devices' runtime state
// is read; programs are the nvidia-smi executables tried in turn, the first
// that starts answering.
std::unique_ptr<PowerSource> nvidia_smi_source(const std::string& pci_root,
                                               std::vector<std::string> programs = nvidia_smi_paths());
