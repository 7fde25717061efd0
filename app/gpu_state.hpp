// The state of each GPU being sampled, and the set of them the window shows:
// one primary GPU (the list, the console, the summary and the status line
// follow it) and the others drawn alongside in the graph.
#pragma once

#include <memory>
#include <vector>

#include "app/energy_meter.hpp"
#include "app/power/power_source.hpp"

// One reading.
struct Sample {
    double watts = 0;  // never negative
};

inline constexpr std::size_t kMaxSamples = 120;

struct GpuState {
    std::unique_ptr<PowerSource> source;    // null: no GPU (the example trace, or none found)
    std::unique_ptr<PowerSource> fallback;  // the power file behind nvidia-smi
    // Other ways to a GPU found asleep (nvidia-smi behind NVML), tried in
    // order once it wakes, until one answers.
    std::vector<std::unique_ptr<PowerSource>> alternatives;
    std::vector<Sample> samples;  // oldest first, at most kMaxSamples
    double w_mn = 0;              // watts, smallest since sampling began
    double w_mx = 0;              // watts, largest since sampling began
    double w_last = 0;            // watts, latest reading
    double mx = 1.0;              // watts filling a whole text bar; at least 1.0
    bool reading_pending = false;  // the source's reading is underway
    bool asleep = false;           // the source slept at the last tick
    bool lost = false;             // gave no reading: not polled until Refresh
    bool answered = false;         // has answered once (one found asleep had not been probed)
    EnergyMeter energy;
    double limit_w = 0;  // the enforced power limit, watts; 0 when none is known

    // Takes a reading of watts at monotonic time now into the window, the
    // statistics and the energy.
    void accept(double watts, double now);
    // Starts the readings, the statistics and the energy again.
    void restart();
};

struct GpuSet {
    std::vector<GpuState> gpus;  // in discovery's order of preference
    std::size_t primary = 0;     // index into gpus
    std::unique_ptr<PowerSource> probing;         // nvidia-smi answering discovery's probe
    std::vector<std::unique_ptr<PowerSource>> probe_libraries;  // ADL's and IGCL's, waiting for that probe
    std::vector<std::unique_ptr<PowerSource>> probe_files;  // power files waiting for that probe
    std::vector<std::unique_ptr<PowerSource>> sleepers;  // passed over asleep: waited for

    // The primary GPU; a set without GPUs gets one without a source, which
    // holds the example trace or the last readings.
    GpuState& primary_gpu();
    bool is_primary(const GpuState& gpu) const { return primary < gpus.size() && &gpus[primary] == &gpu; }
};

// Drops every source and every GPU but the primary, whose readings stay for
// the window; the set then holds that one GPU without a source.
void keep_primary_only(GpuSet& set);
