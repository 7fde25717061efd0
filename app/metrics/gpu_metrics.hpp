// What the metrics endpoint knows of each GPU: a plain copy of the sampler's
// latest state, taken whenever a scrape asks, so serving never waits on a GPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GpuMetrics {
    std::string gpu;     // the legend's name ("card1 amdgpu", "NVML 0 <name>")
    std::string source;  // the source kind: nvml, nvidia-smi, hwmon, energy, adl, igcl, emi
    bool have_watts = false;  // a latest reading exists (none while asleep, lost or not yet read)
    double watts = 0;         // the latest reading, watts
    double energy_j = 0;      // joules since the GPU's sampling began; never decreasing
    double limit_w = 0;       // the enforced power limit, watts; 0 when unknown
    bool asleep = false;      // not polled because it sleeps
    bool up = false;          // answered its last attempt
    std::uint64_t readings = 0;  // readings taken
};

struct MetricsSnapshot {
    std::vector<GpuMetrics> gpus;  // in the window's order
};
