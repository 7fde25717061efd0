#include "app/sampler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/messages.hpp"
#include "app/power/platform_sources.hpp"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// A tick's readings are published together once all are in, or this long
// after the tick began; later ones follow as they come.
constexpr double kGatherSeconds = 0.05;
constexpr int kQuickRetries = 3;       // attempts of a lost GPU at every tick
constexpr double kRetrySeconds = 10;   // then at most this often
constexpr int kRefusalsLost = 3;       // refused intervals in a row that make a GPU lost
constexpr int kExampleReadings = 12;
constexpr double kExampleScale = 200.0;  // watts filling a whole bar of the example

// A quick source still being read this long after its lane's job began
// is slow: it gets a lane of its own, and the GPUs after it move on.
constexpr double kMoveOnSeconds = 0.02;

const char kFindKey = 0;    // the lane that lists the candidates
const char kSharedKey = 0;  // the lane that reads the quick sources

// Triangle wave over one period p in 0..1: -1 -> 1 -> -1.
double triangle(double p) { return p < 0.5 ? 4 * p - 1 : 3 - 4 * p; }

double fraction(double x) {
    double f = x - static_cast<int>(x);
    return f < 0 ? f + 1 : f;
}

bool uses(const GpuState& g, const PowerSource* s) {
    if (g.source.get() == s || g.fallback.get() == s) return true;
    return std::any_of(g.alternatives.begin(), g.alternatives.end(),
                       [s](const std::shared_ptr<PowerSource>& a) { return a.get() == s; });
}

void take_sources(GpuState& g, std::vector<std::shared_ptr<PowerSource>>& out) {
    if (g.source) out.push_back(std::move(g.source));
    if (g.fallback) out.push_back(std::move(g.fallback));
    for (std::shared_ptr<PowerSource>& a : g.alternatives) out.push_back(std::move(a));
    g.source.reset();
    g.fallback.reset();
    g.alternatives.clear();
}

}  // namespace

double mock_trace_watts(int i) {
    double t = i;
    double w = 120 + 60 * triangle(fraction(t / 6)) + 25 * triangle(fraction(t / 1.8));
    return std::max(w, 0.0);
}

Sampler::Sampler(SamplerConfig config) : config_(std::move(config)) {
    if (!config_.lanes) config_.lanes = inline_lanes();
}

Sampler::~Sampler() { release(); }

void Sampler::request(Request r) { requests_.push_back(r); }

std::optional<Snapshot> Sampler::step(double now) {
    now_ = now;
    stepped_ = !requests_.empty();
    while (!requests_.empty()) {
        Request r = requests_.front();
        requests_.pop_front();
        handle(r);
    }
    for (bool progress = true; progress;) {
        progress = collect();
        progress = mark_overdue() || progress;
        progress = move_on_from_slow_gpu() || progress;
        progress = advance() || progress;
        stepped_ = stepped_ || progress;
    }
    if (!out_dirty_ || (!out_urgent_ && holding_back())) return std::nullopt;
    return publish();
}

double Sampler::next_step() const {
    if (!requests_.empty()) return -kInf;
    double t = kInf;
    if (phase_ == Phase::sampling || phase_ == Phase::sleeping) t = next_tick_s_;
    for (const auto& [key, slot] : lanes_) {
        if (!slot.busy || slot.overdue) continue;
        t = std::min(t, slot.started_s + kBackendDeadlineSeconds);
        if (key == &kSharedKey) t = std::min(t, slot.move_on_s);
    }
    if (out_dirty_ && !out_.readings.empty()) t = std::min(t, tick_started_s_ + kGatherSeconds);
    return t;
}

SamplerStatus Sampler::status() const {
    SamplerStatus s;
    for (std::size_t i = 0; i < gpus_.size(); ++i) {
        const GpuState& g = gpus_[i];
        GpuStatus st;
        st.legend = g.legend;
        st.kind = g.kind;
        st.has_watts = phase_ == Phase::sampling && g.up && !g.asleep && g.readings > 0;
        st.watts = g.last_w;
        st.energy_j = g.energy.total_joules();
        st.limit_w = g.limit_w;
        st.asleep = g.asleep;
        st.up = g.up && !g.asleep;
        st.readings = g.readings;
        st.primary = i == primary_;
        s.gpus.push_back(std::move(st));
    }
    return s;
}

void Sampler::release() {
    std::vector<std::shared_ptr<PowerSource>> sources;
    for (GpuState& g : gpus_) take_sources(g, sources);
    for (Probe& p : probes_) {
        if (p.source) sources.push_back(std::move(p.source));
        for (std::shared_ptr<PowerSource>& o : p.others) sources.push_back(std::move(o));
    }
    if (smi_candidate_) sources.push_back(std::move(smi_candidate_));
    for (std::shared_ptr<PowerSource>& s : sleepers_) sources.push_back(std::move(s));
    probes_.clear();
    sleepers_.clear();
    retire(std::move(sources));
    lanes_.clear();
}

// ---- requests

void Sampler::handle(Request r) {
    switch (r) {
        case Request::refresh: start_discovery(); break;
        case Request::stop: stop_sampling(); break;
        case Request::example: show_example(); break;
        case Request::next_gpu: next_gpu(); break;
    }
}

void Sampler::stop_sampling() {
    if (phase_ == Phase::sampling) {
        const GpuState& g = gpus_[primary_];
        std::string line = stopped_line(g.held.count(), g.min_w, g.max_w, g.last_w);
        console(line);
        std::string energy = energy_line(g.energy, g.limit_w);
        if (!energy.empty()) console("voltrace: " + energy);
        out_.summary = line;
    }
    // Discovery or a wait for a sleeping GPU ends without a word; the GPUs
    // keep their names and statistics for the views.
    phase_ = Phase::stopped;
    release();
    out_urgent_ = out_dirty_ = true;
}

void Sampler::show_example() {
    release();
    gpus_.clear();
    phase_ = Phase::stopped;
    have_gpu_ = false;  // the summary names the source "mock trace"
    restart_views();
    GpuState mock(config_.history_ticks);
    mock.energy = EnergyMeter{};
    mock.bar_scale_w = kExampleScale;
    gpus_.push_back(std::move(mock));
    primary_ = 0;
    GpuState& g = gpus_.front();
    status_line(kMockStatus);
    console(kMockStatus);
    for (int i = 0; i < kExampleReadings; ++i) {
        double w = mock_trace_watts(i);
        out_.ticks.push_back(TickBegun{i, static_cast<double>(i)});
        g.held.begin(i);
        g.accept(w, i, i);
        g.bar_scale_w = kExampleScale;
        out_.readings.push_back(GpuReading{0, i, w});
        console(reading_line(i, w, kExampleScale, true));
    }
    g.energy = EnergyMeter{};
    out_.summary = example_line(kExampleReadings, g.min_w, g.max_w, g.last_w, mock_trace_watts(0));
}

void Sampler::next_gpu() {
    if (gpus_.size() < 2) return;
    primary_ = (primary_ + 1) % gpus_.size();
    const GpuState& g = gpus_[primary_];
    std::string line = source_line(g.name);
    console(line);
    status_line(g.asleep ? kAsleepText : line);
}

// ---- discovery

void Sampler::start_discovery() {
    release();
    gpus_.clear();
    primary_ = 0;
    have_gpu_ = false;
    phase_ = Phase::finding;
    restart_views();
    status_line(kLookingText);
    Job job;
    job.kind = JobKind::find;
    job.roots = config_.roots;
    job.find = config_.find;
    start_job(&kFindKey, std::move(job), -1, {});
}

Sampler::Probe Sampler::probe_of(Probe::Role role, std::shared_ptr<PowerSource> source) {
    Probe p;
    p.role = role;
    p.source = std::move(source);
    return p;
}

void Sampler::on_found(JobResult& result) {
    phase_ = Phase::probing;
    lanes_.erase(&kFindKey);
    // NVML needs no process: it is probed with the other vendors' libraries
    // and the power files, and when it answers nvidia-smi is never run.
    if (result.nvml) {
        probes_.push_back(probe_of(Probe::Role::nvml, std::move(result.nvml)));
        probes_.back().report = result.nvml_report;
    }
    for (std::shared_ptr<PowerSource>& l : result.libraries)
        probes_.push_back(probe_of(Probe::Role::library, std::move(l)));
    for (std::shared_ptr<PowerSource>& f : result.found) probes_.push_back(probe_of(Probe::Role::file, std::move(f)));
    smi_candidate_ = std::move(result.nvidia_smi);
    smi_report_ = result.nvidia_smi_report;
    for (std::size_t i = 0; i < probes_.size(); ++i) start_probe(i);
}

void Sampler::start_probe(std::size_t probe) {
    Job job;
    job.kind = JobKind::probe;
    job.gpus.push_back(JobGpu{probes_[probe].source, nullptr});
    start_job(probes_[probe].source->batch_key(), std::move(job), -1, {probe});
}

void Sampler::settle() {
    // A backend gave GPUs when its first answered, or was listed lost.
    auto gave = [this](Probe::Role role) -> Probe* {
        for (Probe& p : probes_)
            if (p.role == role && (p.answered || p.listed_lost)) return &p;
        return nullptr;
    };
    Probe* nvml = gave(Probe::Role::nvml);
    Probe* smi = nvml ? nullptr : gave(Probe::Role::nvidia_smi);
    std::vector<Probe*> libraries;
    std::vector<Probe*> files;
    std::vector<Probe*> sleepers;
    for (Probe& p : probes_) {
        if (p.role == Probe::Role::library && (p.answered || p.listed_lost)) libraries.push_back(&p);
        if (p.role == Probe::Role::file && p.answered) files.push_back(&p);
        if (p.asleep && p.role != Probe::Role::nvidia_smi) sleepers.push_back(&p);
    }
    for (Probe& p : probes_)
        if (p.asleep && p.role == Probe::Role::nvidia_smi) sleepers.push_back(&p);

    // NVML's GPUs, the other vendors' libraries', nvidia-smi's (only without
    // NVML), then the power files and meters.
    std::vector<GpuState> gpus;
    std::vector<std::string> device_keys;
    auto add = [&](std::shared_ptr<PowerSource> source, const SourceReport& r, bool lost = false) -> GpuState* {
        // One GPU read by two backends (Intel's integrated graphics through
        // IGCL and the energy meter) is kept once, by the first.
        if (!r.device_key.empty()) {
            if (std::find(device_keys.begin(), device_keys.end(), r.device_key) != device_keys.end()) return nullptr;
            device_keys.push_back(r.device_key);
        }
        GpuState g(config_.history_ticks);
        g.source = std::move(source);
        g.name = r.name;
        g.legend = r.legend;
        g.kind = r.kind;
        g.vendor = r.vendor;
        // Found by its backend, so shown; one listed lost is asked at the
        // first tick.
        g.answered = true;
        g.up = !lost;
        g.lost = lost;
        gpus.push_back(std::move(g));
        return &gpus.back();
    };
    auto add_with_others = [&](Probe* p, std::shared_ptr<PowerSource> fallback) {
        if (GpuState* g = add(p->source, p->report, p->listed_lost)) g->fallback = std::move(fallback);
        for (std::size_t i = 0; i < p->others.size(); ++i) add(p->others[i], p->other_reports[i]);
    };
    if (nvml) add_with_others(nvml, nullptr);
    for (Probe* l : libraries) add_with_others(l, nullptr);
    if (smi) {
        // The first power file that may be NVIDIA's stands behind nvidia-smi;
        // another vendor's card (the Intel GPU beside an NVIDIA one) is a GPU
        // of its own.
        std::shared_ptr<PowerSource> fallback;
        auto same_gpu = std::find_if(files.begin(), files.end(), [](const Probe* f) {
            return f->report.vendor.empty() || f->report.vendor == "0x10de";
        });
        if (same_gpu != files.end()) {
            fallback = (*same_gpu)->source;
            files.erase(same_gpu);
        }
        add_with_others(smi, std::move(fallback));
    }
    for (Probe* f : files) add(f->source, f->report);
    if (gpus.empty()) {
        std::vector<std::shared_ptr<PowerSource>> waiting;
        for (Probe* p : sleepers) waiting.push_back(p->source);
        if (!waiting.empty()) {
            wait_for_sleepers(std::move(waiting));
        } else {
            report_no_source();
        }
        return;
    }
    // NVML and nvidia-smi reach the same NVIDIA GPUs: nvidia-smi waits behind NVML.
    std::optional<std::size_t> nvidia;
    for (Probe* p : sleepers) {
        bool is_nvidia = p->role == Probe::Role::nvml || p->role == Probe::Role::nvidia_smi;
        if (is_nvidia && nvidia) {
            gpus[*nvidia].alternatives.push_back(p->source);
            continue;
        }
        GpuState* g = add(p->source, p->report);
        if (!g) continue;
        g->answered = g->up = false;
        g->asleep = true;
        if (is_nvidia) nvidia = gpus.size() - 1;
    }
    start_sampling(std::move(gpus));
}

void Sampler::start_sampling(std::vector<GpuState> gpus) {
    release_discovery(gpus);
    gpus_ = std::move(gpus);
    // The first GPU that answered is the primary; with none, the first.
    auto answering = std::find_if(gpus_.begin(), gpus_.end(), [](const GpuState& g) { return !g.lost; });
    primary_ = answering == gpus_.end() ? 0 : static_cast<std::size_t>(answering - gpus_.begin());
    have_gpu_ = true;
    phase_ = Phase::sampling;
    began_s_ = now_;
    next_tick_ = 0;
    next_tick_s_ = now_;  // the first reading at once
    restart_views();
    std::string line = source_line(gpus_[primary_].name);
    console(line);
    status_line(line);
    if (gpus_[primary_].lost) {
        console(kLostText);
        status_line(kLostText);
    }
}

void Sampler::wait_for_sleepers(std::vector<std::shared_ptr<PowerSource>> sleepers) {
    std::vector<GpuState> none;
    std::vector<const void*> keep;
    for (const std::shared_ptr<PowerSource>& s : sleepers) keep.push_back(s->batch_key());
    sleepers_ = std::move(sleepers);
    release_discovery(none);
    release_lanes_but(keep);
    phase_ = Phase::sleeping;
    next_tick_s_ = now_ + config_.period_s;
    console(kAsleepText);
    status_line(kAsleepText);
}

void Sampler::report_no_source() {
    std::vector<GpuState> none;
    release_discovery(none);
    lanes_.clear();
    phase_ = Phase::stopped;
    console(no_gpu_message());
    status_line(no_gpu_message());
    out_.summary = kNoGpuHint;
}

// The sources discovery found that are not in kept go, with their lanes.
void Sampler::release_discovery(const std::vector<GpuState>& kept) {
    std::vector<std::shared_ptr<PowerSource>> unused;
    std::vector<const void*> keep;
    auto kept_by_any = [&kept](const PowerSource* s) {
        return std::any_of(kept.begin(), kept.end(), [s](const GpuState& g) { return uses(g, s); });
    };
    for (Probe& p : probes_) {
        if (p.source && !kept_by_any(p.source.get())) unused.push_back(std::move(p.source));
        for (std::shared_ptr<PowerSource>& o : p.others)
            if (!kept_by_any(o.get())) unused.push_back(std::move(o));
    }
    if (smi_candidate_ && !kept_by_any(smi_candidate_.get())) unused.push_back(std::move(smi_candidate_));
    probes_.clear();
    smi_candidate_.reset();
    for (const GpuState& g : kept) keep.push_back(lane_key(g));
    retire(std::move(unused));
    release_lanes_but(keep);
}

// ---- the step's parts

bool Sampler::collect() {
    std::vector<std::pair<const void*, JobResult>> done;
    for (auto& [key, slot] : lanes_) {
        if (!slot.busy) continue;
        std::optional<JobResult> r = slot.lane->take();
        if (!r) continue;
        done.emplace_back(key, std::move(*r));
    }
    for (auto& [key, result] : done) {
        auto it = lanes_.find(key);
        if (it == lanes_.end()) continue;  // let go of meanwhile
        LaneSlot& slot = it->second;
        slot.busy = false;
        bool late = slot.overdue;
        slot.overdue = false;
        on_result(slot, result, late);
    }
    return !done.empty();
}

bool Sampler::mark_overdue() {
    bool any = false;
    std::vector<const void*> finds;
    for (auto& [key, slot] : lanes_) {
        if (!slot.busy || slot.overdue || now_ < slot.started_s + kBackendDeadlineSeconds) continue;
        slot.overdue = true;
        any = true;
        if (slot.kind == JobKind::find) {
            finds.push_back(key);
        } else if (slot.kind == JobKind::probe) {
            // Not answering: passed over; NVML's init (seconds without the
            // persistence daemon) or a first nvidia-smi run this slow is a
            // GPU to ask again once its call returned.
            Probe& p = probes_[slot.members.front()];
            p.done = true;
            p.listed_lost = p.role == Probe::Role::nvml || p.role == Probe::Role::nvidia_smi;
        } else if (phase_ == Phase::sampling) {
            for (std::size_t i = slot.applied; i < slot.members.size(); ++i) fail(slot.members[i]);
        }
    }
    // A listing that hangs finds nothing.
    for (const void* key : finds) {
        JobResult nothing;
        on_found(nothing);
        (void)key;
    }
    return any;
}

bool Sampler::advance() {
    if (phase_ == Phase::probing) {
        if (!std::all_of(probes_.begin(), probes_.end(), [](const Probe& p) { return p.done; })) return false;
        // NVML gave GPUs: nvidia-smi reaches the same ones.
        bool nvml_gave = std::any_of(probes_.begin(), probes_.end(), [](const Probe& p) {
            return p.role == Probe::Role::nvml && (p.answered || p.listed_lost);
        });
        if (smi_candidate_ && !nvml_gave) {
            probes_.push_back(probe_of(Probe::Role::nvidia_smi, std::move(smi_candidate_)));
            probes_.back().report = smi_report_;
            smi_candidate_.reset();
            start_probe(probes_.size() - 1);
            return true;
        }
        settle();
        return true;
    }
    if (phase_ == Phase::sampling && now_ >= next_tick_s_) {
        begin_tick();
        return true;
    }
    if (phase_ == Phase::sleeping && now_ >= next_tick_s_) {
        look_at_sleepers();
        return true;
    }
    return false;
}

void Sampler::on_result(LaneSlot& slot, JobResult& result, bool late) {
    switch (slot.kind) {
        case JobKind::find:
            if (!late && phase_ == Phase::finding) on_found(result);
            return;
        case JobKind::probe: {
            if (late || phase_ != Phase::probing) return;
            Probe& p = probes_[slot.members.front()];
            const SourceReport& r = result.gpus.front();
            p.done = true;
            p.report = r;
            p.asleep = r.present && r.asleep;
            p.answered = r.present && !r.asleep && source_answered(r.reading);
            p.others = std::move(result.found);
            p.other_reports = std::move(result.found_reports);
            // A GPU without a reading hides none of its backend's others.
            bool read = r.present && !r.asleep;
            p.listed_lost = read && !p.answered &&
                            ((r.reading.outcome == Outcome::none && !p.others.empty()) ||
                             (p.role == Probe::Role::nvidia_smi && r.timed_out));
            return;
        }
        case JobKind::read:
        case JobKind::look:
            break;
    }
    if (phase_ == Phase::sleeping) {
        bool woke = std::any_of(result.gpus.begin(), result.gpus.end(),
                                [](const SourceReport& r) { return r.present && !r.asleep; });
        if (woke) start_discovery();  // probed as at Refresh
        return;
    }
    if (phase_ != Phase::sampling) return;
    for (std::size_t i = slot.applied; i < slot.members.size() && i < result.gpus.size(); ++i)
        apply_member(slot, i, result.gpus[i], late);
}

// What the job's GPU i said, for sampling and its views.
void Sampler::apply_member(const LaneSlot& slot, std::size_t i, const SourceReport& r, bool late) {
    std::size_t g = slot.members[i];
    if (g >= gpus_.size()) return;
    GpuState& gpu = gpus_[g];
    gpu.name = r.name;
    gpu.legend = r.legend;
    gpu.kind = r.kind;
    gpu.vendor = r.vendor;
    // nvidia-smi gone for good: the power file behind it takes over.
    if (r.source_gone && gpu.fallback) gpu.source = std::move(gpu.fallback);
    // A reading after its deadline was already given up on.
    if (!late) apply_report(g, r, slot.tick, slot.started_s, slot.kind == JobKind::read);
}

// ---- ticks

void Sampler::begin_tick() {
    std::int64_t tick = next_tick_++;
    current_tick_ = tick;
    tick_started_s_ = now_;
    out_.ticks.push_back(TickBegun{tick, now_ - began_s_});
    out_dirty_ = true;
    for (GpuState& g : gpus_) g.held.begin(tick);
    // The GPUs of one lane are read together. A lost GPU is asked at every
    // tick at first, then at most every kRetrySeconds; one whose device had
    // gone is looked for at every tick and read as soon as it is back.
    std::map<const void*, std::vector<std::size_t>> lanes;
    for (std::size_t i = 0; i < gpus_.size(); ++i) {
        const GpuState& g = gpus_[i];
        if (g.source && (!g.lost || g.absent || now_ >= g.retry_s)) lanes[lane_key(g)].push_back(i);
    }
    std::vector<const void*> keep;
    for (auto& [key, members] : lanes) {
        keep.push_back(key);
        // A lane still busy with an older reading gives its GPUs none this tick.
        start_job(key, read_job(members, key == &kSharedKey), tick, members);
    }
    for (const GpuState& g : gpus_)
        if (g.source) keep.push_back(lane_key(g));
    release_lanes_but(keep);
    schedule_next_tick();
}

void Sampler::look_at_sleepers() {
    for (std::size_t i = 0; i < sleepers_.size(); ++i) {
        Job job;
        job.kind = JobKind::look;
        job.gpus.push_back(JobGpu{sleepers_[i], nullptr});
        start_job(sleepers_[i]->batch_key(), std::move(job), -1, {i});
    }
    schedule_next_tick();
}

void Sampler::schedule_next_tick() {
    // A late tick (the machine slept, the process was stopped) took one
    // reading; the next comes a period from now, without a burst.
    next_tick_s_ += config_.period_s;
    if (now_ >= next_tick_s_) next_tick_s_ = now_ + config_.period_s;
}

void Sampler::apply_report(std::size_t gpu, const SourceReport& r, std::int64_t tick, double t, bool read) {
    GpuState& g = gpus_[gpu];
    if (!r.present) {
        g.absent = true;
        fail(gpu);
        return;
    }
    g.absent = false;
    if (r.asleep) {
        fall_asleep(gpu);
        return;
    }
    if (!read) return;
    switch (r.reading.outcome) {
        case Outcome::reading:
        case Outcome::baseline:
            answer(gpu, r, tick, t);
            return;
        case Outcome::refused:
            // The interval adds no energy; a counter that keeps going
            // backwards is a GPU lost, not one that is silent.
            if (r.has_energy) g.energy.add_counter(r.energy_j, t, false);
            if (++g.refusals >= kRefusalsLost) fail(gpu);
            return;
        case Outcome::none:
        case Outcome::gone:
        case Outcome::pending:
            fail(gpu);
            return;
    }
}

void Sampler::answer(std::size_t gpu, const SourceReport& r, std::int64_t tick, double t) {
    GpuState& g = gpus_[gpu];
    const bool primary = gpu == primary_;
    g.answered = g.up = true;
    g.failures = 0;
    if (g.asleep) {
        g.asleep = false;
        if (primary) status_line(source_line(r.reader_name));
        out_urgent_ = true;
    }
    if (g.lost) {
        // Back: marked as before, and the primary says so.
        g.lost = false;
        g.refusals = 0;
        if (primary) {
            console(source_line(g.name));
            status_line(source_line(g.name));
        }
        out_urgent_ = true;
    }
    bool reading = r.reading.outcome == Outcome::reading;
    if (r.has_energy) g.energy.add_counter(r.energy_j, t, reading);
    g.limit_w = r.limit_w;
    out_dirty_ = true;
    if (!reading) return;
    g.refusals = 0;
    g.accept(r.reading.watts, t, tick);
    out_.readings.push_back(GpuReading{gpu, tick, r.reading.watts});
    // The line rides with the tick's readings: no reason to publish at once.
    if (primary) out_.console.push_back(reading_line(t - began_s_, r.reading.watts, g.bar_scale_w, whole_seconds()));
}

void Sampler::fail(std::size_t gpu) {
    GpuState& g = gpus_[gpu];
    g.up = false;
    ++g.failures;
    g.retry_s = g.failures < kQuickRetries ? 0 : now_ + kRetrySeconds;
    if (g.lost) return;
    // A GPU found asleep tries its next way in.
    if (!g.answered && !g.alternatives.empty()) {
        g.source = std::move(g.alternatives.front());
        g.alternatives.erase(g.alternatives.begin());
        g.failures = 0;
        return;
    }
    g.lost = true;
    if (gpu == primary_) {
        console(kLostText);
        status_line(kLostText);
    }
    out_urgent_ = out_dirty_ = true;
}

void Sampler::fall_asleep(std::size_t gpu) {
    GpuState& g = gpus_[gpu];
    if (g.asleep) return;
    g.asleep = true;
    g.up = false;
    if (gpu == primary_) {  // once each time sleep begins
        console(kAsleepText);
        status_line(kAsleepText);
    }
    out_urgent_ = out_dirty_ = true;
}

// ---- lanes

// The quick sources share one lane, unless one was slow there; the others
// have their backend's own (a lane per GPU, one for the lines of nvidia-smi).
const void* Sampler::lane_key(const GpuState& g) const {
    return g.source->quick() && !g.apart ? &kSharedKey : g.source->batch_key();
}

Job Sampler::read_job(const std::vector<std::size_t>& members, bool shared) const {
    Job job;
    job.kind = JobKind::read;
    job.one_by_one = shared;
    for (std::size_t i : members) job.gpus.push_back(JobGpu{gpus_[i].source, gpus_[i].fallback});
    return job;
}

// A GPU still being read on the shared lane kMoveOnSeconds after the job
// began holds up nobody further: it keeps that lane as its own from now on
// (its call returns when it returns), what the GPUs before it said is
// applied, and the GPUs after it are read on a new shared lane at once,
// their readings still the tick's.
bool Sampler::move_on_from_slow_gpu() {
    auto it = lanes_.find(&kSharedKey);
    if (it == lanes_.end()) return false;
    LaneSlot& slot = it->second;
    if (!slot.busy || slot.overdue || slot.kind != JobKind::read || now_ < slot.move_on_s) return false;
    const std::size_t begun = std::min(slot.lane->move_on(), slot.members.size());
    if (begun == 0) {
        slot.move_on_s = now_ + kMoveOnSeconds;  // its thread has not begun yet: nothing is slow
        return false;
    }
    for (const SourceReport& r : slot.lane->take_progress(slot.applied)) {
        if (slot.applied >= begun) break;
        apply_member(slot, slot.applied++, r, false);
    }
    std::vector<std::size_t> rest(slot.members.begin() + static_cast<std::ptrdiff_t>(begun), slot.members.end());
    slot.members.resize(begun);
    GpuState& slow = gpus_[slot.members.back()];
    slow.apart = true;
    LaneSlot own = std::move(slot);
    lanes_.erase(it);
    lanes_.erase(slow.source->batch_key());  // an idle lane of its own from discovery
    const std::int64_t tick = own.tick;
    const double tick_began_s = own.started_s;
    lanes_[slow.source->batch_key()] = std::move(own);
    if (rest.empty()) return true;
    Job job = read_job(rest, true);
    // Their readings keep the tick's time, and its deadline.
    if (start_job(&kSharedKey, std::move(job), tick, std::move(rest))) lanes_[&kSharedKey].started_s = tick_began_s;
    return true;
}

Sampler::LaneSlot& Sampler::lane_for(const void* key) {
    LaneSlot& slot = lanes_[key];
    if (!slot.lane) slot.lane = key == &kSharedKey && config_.quick_lanes ? config_.quick_lanes() : config_.lanes();
    return slot;
}

bool Sampler::start_job(const void* key, Job job, std::int64_t tick, std::vector<std::size_t> members) {
    LaneSlot& slot = lane_for(key);
    JobKind kind = job.kind;
    if (slot.busy || !slot.lane->start(std::move(job))) return false;
    slot.busy = true;
    slot.overdue = false;
    slot.kind = kind;
    slot.tick = tick;
    slot.started_s = now_;
    slot.move_on_s = now_ + kMoveOnSeconds;
    slot.members = std::move(members);
    slot.applied = 0;
    return true;
}

// Sources are let go of on a lane's thread: their last release may call the
// backend (NVML shuts down, a child is ended).
void Sampler::retire(std::vector<std::shared_ptr<PowerSource>> sources) {
    for (std::shared_ptr<PowerSource>& s : sources) {
        if (!s) continue;
        auto it = lanes_.find(s->batch_key());
        if (it == lanes_.end()) it = lanes_.begin();
        if (it == lanes_.end()) return;  // no lane at all: released here
        std::vector<std::shared_ptr<PowerSource>> one;
        one.push_back(std::move(s));
        it->second.lane->retire(std::move(one));
    }
}

void Sampler::release_lanes_but(const std::vector<const void*>& keep) {
    for (auto it = lanes_.begin(); it != lanes_.end();) {
        if (std::find(keep.begin(), keep.end(), it->first) == keep.end() && it->first != &kFindKey) {
            it = lanes_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- snapshots

void Sampler::console(std::string line) {
    out_.console.push_back(std::move(line));
    out_urgent_ = out_dirty_ = true;
}

void Sampler::status_line(std::string line) {
    out_.status = std::move(line);
    out_urgent_ = out_dirty_ = true;
}

void Sampler::restart_views() {
    out_.restart = true;
    out_.ticks.clear();
    out_.readings.clear();
    out_.summary.reset();
    out_urgent_ = out_dirty_ = true;
}

// While a reading of the current tick is still coming, what the tick has
// brought waits: for the rest of it, or with some readings in, for the
// gathering time. Ticks begun alone never make a snapshot of their own.
bool Sampler::holding_back() const {
    if (phase_ != Phase::sampling) return false;
    bool coming = std::any_of(lanes_.begin(), lanes_.end(), [this](const auto& entry) {
        const LaneSlot& slot = entry.second;
        return slot.busy && !slot.overdue && slot.kind == JobKind::read && slot.tick == current_tick_;
    });
    return coming && (out_.readings.empty() || now_ < tick_started_s_ + kGatherSeconds);
}

bool Sampler::whole_seconds() const { return std::floor(config_.period_s) == config_.period_s; }

Snapshot Sampler::publish() {
    Snapshot s = std::move(out_);
    out_ = Snapshot{};
    out_dirty_ = out_urgent_ = false;
    for (const GpuState& g : gpus_) {
        GpuView v;
        v.legend = g.legend;
        v.source_name = g.name;
        v.asleep = g.asleep;
        v.lost = g.lost;
        v.shown = !(g.lost && !g.answered);
        v.min_w = g.min_w;
        v.max_w = g.max_w;
        v.last_w = g.last_w;
        v.bar_scale_w = g.bar_scale_w;
        v.energy = g.energy;
        v.limit_w = g.limit_w;
        s.gpus.push_back(std::move(v));
    }
    s.primary = primary_;
    s.have_gpu = have_gpu_;
    s.sampling = phase_ == Phase::sampling;
    s.whole_seconds = whole_seconds();
    return s;
}
