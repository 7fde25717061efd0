// Each GPU's latest state for other threads (the CSV log's rows, a metrics
// endpoint): a copy the sampler publishes after every change, read without
// ever waiting on a GPU.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct GpuStatus {
    std::string legend;  // the graph's name for it
    std::string kind;    // "nvml", "nvidia-smi", "hwmon", "energy"
    bool has_watts = false;  // a latest reading: awake and answering
    double watts = 0;
    double energy_j = 0;  // since its sampling began; never decreasing
    double limit_w = 0;   // 0: none known
    bool asleep = false;
    bool up = false;      // answered its last attempt
    std::uint64_t readings = 0;  // taken since sampling began
    bool primary = false;
};

struct SamplerStatus {
    std::vector<GpuStatus> gpus;
};

class StatusBoard {
public:
    void publish(SamplerStatus status) {
        std::lock_guard<std::mutex> lock(mu_);
        status_ = std::move(status);
    }
    SamplerStatus read() const {
        std::lock_guard<std::mutex> lock(mu_);
        return status_;
    }

private:
    mutable std::mutex mu_;
    SamplerStatus status_;
};

// The log's gpu_watts, all_gpus_watts and gpu_energy_wh: the primary's latest
// reading, the sum over every GPU with one, the primary's energy in watt
// hours (three decimals); each empty when there is none.
std::vector<std::string> gpu_log_values(const SamplerStatus& status);
