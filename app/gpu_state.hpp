// The state of each GPU being sampled, as the sampler keeps it: its sources,
// what they last said about themselves, the statistics and energy since its
// sampling began, and when to ask it again after it stopped answering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/energy_meter.hpp"
#include "app/power/power_source.hpp"

// Which ticks of the history hold a reading, one bit each, in a ring of the
// history's length: how many samples the window holds, without the watts.
class HeldTicks {
public:
    explicit HeldTicks(std::size_t capacity);
    void begin(std::int64_t tick);  // ticks come in order; the oldest goes when full
    void mark(std::int64_t tick);   // a reading at a tick held
    std::size_t count() const { return count_; }

private:
    std::size_t capacity_;
    std::vector<std::uint64_t> bits_;
    std::int64_t end_ = 0;
    std::size_t count_ = 0;
};

struct GpuState {
    explicit GpuState(std::size_t history_ticks);

    std::shared_ptr<PowerSource> source;    // null once released (Stop, the example)
    std::shared_ptr<PowerSource> fallback;  // the power file behind nvidia-smi
    // Other ways to a GPU found asleep (nvidia-smi behind NVML), tried in
    // order once it wakes, until one answers.
    std::vector<std::shared_ptr<PowerSource>> alternatives;
    // What the source said about itself at its last report.
    std::string name;    // after "voltrace: source: "
    std::string legend;  // "card1 amdgpu", "NVML 0 <name>"
    std::string kind;    // "nvml", "nvidia-smi", "hwmon", "energy"
    std::string vendor;  // "0x10de"; empty when unknown

    double min_w = 0;        // watts, smallest since sampling began
    double max_w = 0;        // watts, largest since sampling began
    double last_w = 0;       // watts, latest reading
    double bar_scale_w = 1.0;  // watts filling a whole text bar; at least 1.0
    std::uint64_t readings = 0;  // taken since sampling began
    HeldTicks held;
    EnergyMeter energy;
    double limit_w = 0;  // the enforced power limit, watts; 0 when none is known

    bool asleep = false;    // the source slept at its last look
    bool lost = false;      // its last attempt gave no reading
    bool answered = false;  // has answered once (one found asleep has not been probed)
    bool up = false;        // its last attempt answered
    bool absent = false;    // its device was not there at the last look
    bool apart = false;     // a quick source read on a lane of its own: it was slow on the shared one (until Refresh)
    int failures = 0;       // attempts in a row that gave nothing
    int refusals = 0;       // readings in a row whose interval the watts check refused
    double retry_s = 0;     // while lost: monotonic seconds of the next attempt

    // A reading of watts at tick (monotonic time t): the statistics, the
    // energy and the ticks held.
    void accept(double watts, double t, std::int64_t tick);
};
