// What the metrics endpoint serves: the sampler's latest status, with
// counters that never go down while the process runs. The sampler counts
// energy and readings since sampling began, and Refresh begins it again; a
// Prometheus counter instead keeps what it counted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "app/gpu_status.hpp"
#include "app/metrics/gpu_metrics.hpp"

// Per GPU (by legend and source kind): the sampler's counts last seen, and
// what earlier runs of sampling had counted.
struct CounterMemory {
    struct Kept {
        double energy_seen_j = 0, energy_before_j = 0;
        std::uint64_t readings_seen = 0, readings_before = 0;
    };
    std::map<std::string, Kept> gpus;
};

// The status as the endpoint's snapshot. A count below the last one seen
// means sampling began again: what both counts had reached is kept and the
// new counts add to it.
MetricsSnapshot metrics_snapshot(const SamplerStatus& status, CounterMemory& memory);

// The sampler's status for the endpoint's thread, once there is a sampler.
class MetricsFeed {
public:
    // From the sampler's owner; status must not wait on a GPU.
    void attach(std::function<SamplerStatus()> status);
    void detach();
    // Every GPU's state now; no GPUs before attach.
    MetricsSnapshot snapshot();

private:
    std::mutex mu_;
    std::function<SamplerStatus()> status_;
    CounterMemory memory_;
};
