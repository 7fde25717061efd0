/*
 * Turns sampler counts that can restart into running totals: a snapshot calls the attached
 * function for the status, folds it into the feed's memory and returns an entry per GPU. One mutex
 * guards function and memory, so attach waits for a running snapshot.
 */
#include "app/metrics_feed.hpp"

MetricsSnapshot metrics_snapshot(const SamplerStatus& status, CounterMemory& memory) {
    MetricsSnapshot out;
    for (const GpuStatus& g : status.gpus) {
        CounterMemory::Kept& k = memory.gpus[g.legend + '\n' + g.kind];
        // Both counts begin again together; either going down shows it.
        if (g.energy_j < k.energy_seen_j || g.readings < k.readings_seen) {
            // With 500 J seen and 20 now, 500 is banked and 520 reported; this must precede the
            // overwrite of energy_seen_j below.
            k.energy_before_j += k.energy_seen_j;
            k.readings_before += k.readings_seen;
        }
        k.energy_seen_j = g.energy_j;
        k.readings_seen = g.readings;
        GpuMetrics m;
        m.gpu = g.legend;
        m.source = g.kind;
        m.have_watts = g.has_watts;
        m.watts = g.watts;
        m.energy_j = k.energy_before_j + g.energy_j;
        m.limit_w = g.limit_w;
        m.asleep = g.asleep;
        m.up = g.up;
        m.readings = k.readings_before + g.readings;
        out.gpus.push_back(std::move(m));
    }
    return out;
}

void MetricsFeed::attach(std::function<SamplerStatus()> status) {
    std::lock_guard<std::mutex> lock(mu_);
    status_ = std::move(status);
}

// The memory stays, so totals carry on after a later attach.
void MetricsFeed::detach() { attach(nullptr); }

MetricsSnapshot MetricsFeed::snapshot() {
    std::lock_guard<std::mutex> lock(mu_);
    return status_ ? metrics_snapshot(status_(), memory_) : MetricsSnapshot{};
}
