#include "app/gpu_state.hpp"

void GpuState::accept(double watts, double now) {
    if (watts > mx) mx = watts;
    if (samples.empty()) {
        w_mn = w_mx = watts;
    } else {
        if (watts < w_mn) w_mn = watts;
        if (watts > w_mx) w_mx = watts;
    }
    w_last = watts;
    samples.push_back(Sample{watts});
    if (samples.size() > kMaxSamples) samples.erase(samples.begin());
    energy.add_reading(watts, now);
}

void GpuState::restart() {
    samples.clear();
    w_mn = w_mx = w_last = 0;
    mx = 1.0;
    energy.start();
}

GpuState& GpuSet::primary_gpu() {
    if (gpus.empty()) gpus.emplace_back();
    if (primary >= gpus.size()) primary = 0;
    return gpus[primary];
}

void keep_primary_only(GpuSet& set) {
    GpuState& p = set.primary_gpu();
    GpuState kept;
    kept.samples = std::move(p.samples);
    kept.w_mn = p.w_mn;
    kept.w_mx = p.w_mx;
    kept.w_last = p.w_last;
    kept.mx = p.mx;
    kept.energy = p.energy;
    kept.limit_w = p.limit_w;
    set = GpuSet{};
    set.gpus.push_back(std::move(kept));
}
