#include "app/backend_job.hpp"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPendingSliceMs = 100;  // the longest wait between two looks at a cancel

void describe(const PowerSource& s, SourceReport& r) {
    r.name = s.name();
    r.legend = s.legend();
    r.kind = s.kind();
    r.vendor = s.vendor();
    r.device_key = s.device_key();
}

void note_energy_and_limit(const PowerSource& s, SourceReport& r) {
    r.has_energy = s.energy_joules(r.energy_j);
    r.limit_w = s.limit_watts();
}

// Starts every reading first (one nvidia-smi run answers all its lines),
// then waits for the pending ones.
void read_all(const Job& job, std::vector<SourceReport>& out, const std::atomic<bool>& cancelled) {
    std::vector<bool> reading(job.gpus.size(), false);
    for (std::size_t i = 0; i < job.gpus.size(); ++i) {
        PowerSource& s = *job.gpus[i].source;
        SourceReport& r = out[i];
        r.present = s.present();
        if (!r.present) continue;
        r.asleep = s.asleep();
        if (r.asleep || job.kind == JobKind::look) continue;
        r.reading = s.read();
        reading[i] = true;
    }
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBackendDeadlineSeconds));
    for (std::size_t i = 0; i < job.gpus.size(); ++i) {
        if (!reading[i]) continue;
        PowerSource& s = *job.gpus[i].source;
        Reading& r = out[i].reading;
        while (r.outcome == Outcome::pending) {
            if (cancelled || Clock::now() >= deadline) {
                s.cancel();
                r = Reading{};
                out[i].timed_out = !cancelled;
                break;
            }
            s.wait_pending(kPendingSliceMs);
            r = s.poll();
        }
    }
    for (std::size_t i = 0; i < job.gpus.size(); ++i) {
        const JobGpu& g = job.gpus[i];
        SourceReport& r = out[i];
        const PowerSource* reader = g.source.get();
        r.source_gone = r.reading.outcome == Outcome::gone;
        // Without a reading the power file behind nvidia-smi answers instead.
        if (reading[i] && !source_answered(r.reading) && g.fallback) {
            if (g.fallback->asleep()) {
                r.asleep = true;
            } else {
                Reading f = g.fallback->read();
                if (source_answered(f)) {
                    r.reading = f;
                    reader = g.fallback.get();
                }
            }
        }
        describe(*g.source, r);
        r.reader_name = reader->name();
        note_energy_and_limit(*reader, r);
    }
}

}  // namespace

JobResult run_job(const Job& job, const std::atomic<bool>& cancelled) {
    JobResult result;
    if (job.kind == JobKind::find) {
        PowerCandidates c = (job.find ? job.find : power_candidates)(job.roots);
        result.nvml = std::move(c.nvml);
        for (std::unique_ptr<PowerSource>& l : c.libraries) result.libraries.push_back(std::move(l));
        result.nvidia_smi = std::move(c.nvidia_smi);
        if (result.nvidia_smi) describe(*result.nvidia_smi, result.nvidia_smi_report);
        for (std::unique_ptr<PowerSource>& f : c.files) result.found.push_back(std::move(f));
        return result;
    }
    result.gpus.resize(job.gpus.size());
    read_all(job, result.gpus, cancelled);
    // A first GPU that was read but gave no reading still leads to the
    // backend's others.
    const SourceReport* first = job.gpus.empty() ? nullptr : &result.gpus[0];
    if (job.kind == JobKind::probe && first && first->present && !first->asleep &&
        (source_answered(first->reading) || first->reading.outcome == Outcome::none)) {
        for (std::unique_ptr<PowerSource>& other : job.gpus[0].source->others()) {
            SourceReport r;
            describe(*other, r);
            result.found_reports.push_back(r);
            result.found.push_back(std::move(other));
        }
    }
    return result;
}
