// What the sampler hands the window's thread (and the console) after each
// step that changed something: every GPU as the views show it, the ticks
// begun and readings taken since the last snapshot, and the texts to show
// and print. Plain values: the receiver applies them and keeps nothing of
// the sampler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/energy_meter.hpp"

// One GPU as the views show it; every snapshot holds all of them.
struct GpuView {
    std::string legend;       // "card1 amdgpu"; marked when asleep or lost
    std::string source_name;  // the summary's source text
    bool asleep = false;
    bool lost = false;
    bool shown = true;   // false: found asleep, and no source once awake
    double min_w = 0;          // watts since sampling began
    double max_w = 0;
    double last_w = 0;
    double bar_scale_w = 1.0;  // watts filling a whole list bar
    EnergyMeter energy;
    double limit_w = 0;  // 0: none known
};

struct TickBegun {
    std::int64_t tick = 0;  // 0, 1, 2, ... since sampling began
    double seconds = 0;     // since sampling began
};

struct GpuReading {
    std::size_t gpu = 0;
    std::int64_t tick = 0;
    double watts = 0;
};

struct Snapshot {
    bool restart = false;  // a new set of GPUs: the history begins again
    std::vector<GpuView> gpus;
    std::size_t primary = 0;
    bool have_gpu = false;       // a real source (false: none found, or the example trace)
    bool sampling = false;       // readings are being taken
    bool whole_seconds = true;   // the period is whole seconds: times without a decimal
    std::vector<TickBegun> ticks;
    std::vector<GpuReading> readings;
    std::optional<std::string> status;   // a new status line
    std::optional<std::string> summary;  // replaces the summary line (Stop, the example, no GPU)
    std::vector<std::string> console;    // lines for standard output, in order
};
