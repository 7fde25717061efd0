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

// The three steps of one GPU's reading. The first starts it: whether it is
// there and awake, then the reading; true when one was started.
bool start_reading(const Job& job, std::size_t i, SourceReport& r) {
    PowerSource& s = *job.gpus[i].source;
    r.present = s.present();
    if (!r.present) return false;
    r.asleep = s.asleep();
    if (r.asleep || job.kind == JobKind::look) return false;
    r.reading = s.read();
    return true;
}

Clock::time_point deadline_from_now() {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBackendDeadlineSeconds));
}

// Waits for a pending reading until the deadline or a cancel.
void wait_for_reading(PowerSource& s, SourceReport& r, Clock::time_point deadline, const std::atomic<bool>& cancelled) {
    while (r.reading.outcome == Outcome::pending) {
        if (cancelled || Clock::now() >= deadline) {
            s.cancel();
            r.reading = Reading{};
            r.timed_out = !cancelled;
            return;
        }
        s.wait_pending(kPendingSliceMs);
        r.reading = s.poll();
    }
}

// Without a reading the power file behind nvidia-smi answers instead; then
// what the source says about itself.
void finish_report(const JobGpu& g, bool reading, SourceReport& r) {
    const PowerSource* reader = g.source.get();
    r.source_gone = r.reading.outcome == Outcome::gone;
    if (reading && !source_answered(r.reading) && g.fallback) {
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

// Starts every reading first (one nvidia-smi run answers all its lines),
// then waits for the pending ones.
void read_together(const Job& job, std::vector<SourceReport>& out, const std::atomic<bool>& cancelled) {
    std::vector<bool> reading(job.gpus.size(), false);
    for (std::size_t i = 0; i < job.gpus.size(); ++i) reading[i] = start_reading(job, i, out[i]);
    const Clock::time_point deadline = deadline_from_now();
    for (std::size_t i = 0; i < job.gpus.size(); ++i)
        if (reading[i]) wait_for_reading(*job.gpus[i].source, out[i], deadline, cancelled);
    for (std::size_t i = 0; i < job.gpus.size(); ++i) finish_report(job.gpus[i], reading[i], out[i]);
}

// One GPU after the other, each told as soon as it is in; stops where the
// progress says the rest went elsewhere.
void read_one_by_one(const Job& job, std::vector<SourceReport>& out, const std::atomic<bool>& cancelled,
                     JobProgress* progress) {
    for (std::size_t i = 0; i < job.gpus.size(); ++i) {
        if (cancelled || (progress && !progress->go_on(i))) {
            out.resize(i);
            return;
        }
        bool reading = start_reading(job, i, out[i]);
        if (reading) wait_for_reading(*job.gpus[i].source, out[i], deadline_from_now(), cancelled);
        finish_report(job.gpus[i], reading, out[i]);
        if (progress) progress->done(i, out[i]);
    }
}

}  // namespace

JobResult run_job(const Job& job, const std::atomic<bool>& cancelled, JobProgress* progress) {
    JobResult result;
    if (job.kind == JobKind::find) {
        PowerCandidates c = (job.find ? job.find : power_candidates)(job.roots);
        result.nvml = std::move(c.nvml);
        if (result.nvml) describe(*result.nvml, result.nvml_report);
        for (std::unique_ptr<PowerSource>& l : c.libraries) result.libraries.push_back(std::move(l));
        result.nvidia_smi = std::move(c.nvidia_smi);
        if (result.nvidia_smi) describe(*result.nvidia_smi, result.nvidia_smi_report);
        for (std::unique_ptr<PowerSource>& f : c.files) result.found.push_back(std::move(f));
        return result;
    }
    result.gpus.resize(job.gpus.size());
    if (job.one_by_one) {
        read_one_by_one(job, result.gpus, cancelled, progress);
    } else {
        read_together(job, result.gpus, cancelled);
    }
    // A first GPU that was read but gave no reading still leads to the
    // backend's others.
    const SourceReport* first = result.gpus.empty() ? nullptr : &result.gpus[0];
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
