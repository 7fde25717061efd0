#include "app/sampling.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/power/monotonic.hpp"
#include "app/power/platform_sources.hpp"
#include "app/text_bar.hpp"
#include "app/views.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

const char* const kAsleepText = "voltrace: GPU asleep (not polled)";

// What one GPU's turn in a tick changed.
struct Changes {
    bool readings = false;  // the views are rebuilt and the frame drawn
    bool frame = false;     // only the frame is drawn (a status text changed)
    Changes& operator|=(const Changes& o) {
        readings = readings || o.readings;
        frame = frame || o.frame;
        return *this;
    }
};

GpuState& primary() { return g_gpus.primary_gpu(); }

// The text goes on the status label and, as a line, on the console.
void announce(const std::string& text) {
    set_label_text(g_status_label, text);
    std::printf("%s\n", text.c_str());
    mk_flush_stdout();
}

void show(const Changes& c) {
    if (c.readings) refresh_view(primary().mx);
    if (c.readings || c.frame) draw_all();
}

void report_no_source() {
    g_tracking = false;
    g_have_gpu = false;
    keep_primary_only(g_gpus);
    primary().samples.clear();
    announce(no_gpu_message());
    refresh_view(200.0);
    set_label_text(g_summary_label, "(no GPU -- use Show example data for a synthetic trace)");
    draw_all();
}

// The primary GPU gave no reading: sampling stops, as it does with one GPU.
Changes report_lost_source() {
    g_tracking = false;
    announce("voltrace: lost GPU power source");
    return Changes{false, true};
}

// Discovery passed over sleeping GPUs and found nothing awake: each tick
// looks at their state until one wakes.
void wait_for_sleepers() {
    std::vector<std::unique_ptr<PowerSource>> sleepers = std::move(g_gpus.sleepers);
    g_tracking = false;
    g_have_gpu = false;
    keep_primary_only(g_gpus);
    g_gpus.sleepers = std::move(sleepers);
    primary().samples.clear();
    announce(kAsleepText);
    refresh_view(primary().mx);
    draw_all();
}

Changes fall_asleep(GpuState& gpu) {
    if (gpu.asleep) return Changes{};
    gpu.asleep = true;
    if (g_gpus.is_primary(gpu)) announce(kAsleepText);  // once each time sleep begins
    return Changes{true, true};  // the legend marks it
}

// A reading, or a counter's new baseline, from a GPU that answers: if it
// slept, the status line names the source again.
Changes take_answer(GpuState& gpu, const PowerSource& from, const Reading& r) {
    Changes c{false, true};
    gpu.answered = true;
    if (gpu.asleep) {
        gpu.asleep = false;
        c.readings = true;
        if (g_gpus.is_primary(gpu)) set_label_text(g_status_label, source_line(from));
    }
    double now = monotonic_seconds();
    double joules = 0;
    if (from.energy_joules(joules)) gpu.energy.add_counter(joules, now);
    gpu.limit_w = from.limit_watts();
    if (r.outcome != Outcome::reading) return c;
    gpu.accept(r.watts, now);
    if (g_gpus.is_primary(gpu)) {
        double newest = static_cast<double>(gpu.samples.size() - 1);
        std::printf("  %5.0fs %6.1fW |%s|\n", newest, r.watts, text_bar(r.watts, gpu.mx).c_str());
        mk_flush_stdout();
    }
    c.readings = true;
    return c;
}

// No reading and no fallback left. A GPU found asleep tries its next way in;
// the primary stops sampling; another GPU is left out until Refresh.
Changes give_up(GpuState& gpu) {
    if (!gpu.answered && !gpu.alternatives.empty()) {
        gpu.source = std::move(gpu.alternatives.front());
        gpu.alternatives.erase(gpu.alternatives.begin());
        return Changes{};
    }
    gpu.lost = true;
    if (g_gpus.is_primary(gpu)) return report_lost_source();
    return Changes{true, true};
}

// What one reading gave. Without one, the power file behind nvidia-smi
// answers instead, for good once nvidia-smi is gone; else the GPU is lost.
Changes take(GpuState& gpu, const Reading& r) {
    switch (r.outcome) {
        case Outcome::pending:
            gpu.reading_pending = true;
            return Changes{};
        case Outcome::reading:
        case Outcome::baseline:
            return take_answer(gpu, *gpu.source, r);
        case Outcome::none:
        case Outcome::gone:
            break;
    }
    PowerSource* file = gpu.fallback.get();
    if (!file) return give_up(gpu);
    if (r.outcome == Outcome::gone) gpu.source = std::move(gpu.fallback);
    if (file->asleep()) return fall_asleep(gpu);
    Reading f = file->read();
    if (source_answered(f)) return take_answer(gpu, *file, f);
    return give_up(gpu);
}

Changes sample_gpu(GpuState& gpu) {
    if (!gpu.source || gpu.lost || gpu.reading_pending) return Changes{};
    if (gpu.source->asleep()) return fall_asleep(gpu);
    return take(gpu, gpu.source->read());
}

// A sleeping candidate of the last discovery is awake.
bool sleeper_woke() {
    return std::any_of(g_gpus.sleepers.begin(), g_gpus.sleepers.end(),
                       [](const std::unique_ptr<PowerSource>& s) { return !s->asleep(); });
}

// Moves a sleeping candidate aside (it is not probed) and says whether it was awake.
bool awake(std::unique_ptr<PowerSource>& candidate) {
    if (!candidate->asleep()) return true;
    g_gpus.sleepers.push_back(std::move(candidate));
    return false;
}

void add_answering(std::vector<GpuState>& gpus, std::unique_ptr<PowerSource> source,
                   std::unique_ptr<PowerSource> fallback) {
    std::vector<std::unique_ptr<PowerSource>> more = source->others();
    GpuState gpu;
    gpu.source = std::move(source);
    gpu.fallback = std::move(fallback);
    gpu.answered = true;
    gpus.push_back(std::move(gpu));
    for (std::unique_ptr<PowerSource>& s : more) {
        GpuState other;
        other.source = std::move(s);
        other.answered = true;
        gpus.push_back(std::move(other));
    }
}

// The GPUs discovery passed over asleep join the set, each once: NVML and
// nvidia-smi reach the same NVIDIA GPUs, so nvidia-smi waits behind NVML.
void add_sleepers(std::vector<GpuState>& gpus, std::vector<std::unique_ptr<PowerSource>> sleepers,
                  PowerSource* nvml, PowerSource* smi) {
    GpuState* nvidia = nullptr;
    for (std::unique_ptr<PowerSource>& s : sleepers) {
        bool is_nvidia = s.get() == nvml || s.get() == smi;
        if (is_nvidia && nvidia) {
            nvidia->alternatives.push_back(std::move(s));
            continue;
        }
        GpuState gpu;
        gpu.source = std::move(s);
        gpu.asleep = true;
        gpus.push_back(std::move(gpu));
        if (is_nvidia) nvidia = &gpus.back();
    }
}

void start_sampling(std::vector<GpuState> gpus) {
    g_gpus.gpus = std::move(gpus);
    g_gpus.primary = 0;
    g_have_gpu = true;
    for (GpuState& gpu : g_gpus.gpus) gpu.restart();
    g_tracking = true;
    announce(source_line(*primary().source));
    refresh_view(primary().mx);
    draw_all();
    tick();
}

// One GPU read by two backends (Intel's integrated graphics through IGCL and
// the energy meter) is kept once, by the first.
void drop_second_readers(std::vector<GpuState>& gpus) {
    std::vector<std::string> keys;
    std::erase_if(gpus, [&](const GpuState& gpu) {
        std::string key = gpu.source->device_key();
        if (key.empty()) return false;
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return true;
        keys.push_back(key);
        return false;
    });
}

// Every GPU discovery found: NVML's, the other vendors' libraries',
// nvidia-smi's (only without NVML), the power files and meters that
// answered, then the sleeping ones. The first power file that may be
// NVIDIA's stands behind nvidia-smi as its fallback.
void settle_discovery(std::unique_ptr<PowerSource> lead, bool lead_is_smi, PowerSource* nvml,
                      PowerSource* smi) {
    std::vector<std::unique_ptr<PowerSource>> libraries = std::move(g_gpus.probe_libraries);
    std::vector<std::unique_ptr<PowerSource>> files = std::move(g_gpus.probe_files);
    std::vector<GpuState> gpus;
    if (lead && !lead_is_smi) add_answering(gpus, std::move(lead), nullptr);
    for (std::unique_ptr<PowerSource>& l : libraries) add_answering(gpus, std::move(l), nullptr);
    if (lead && lead_is_smi) {
        // Another vendor's card (the Intel GPU beside an NVIDIA one) is a GPU
        // of its own, never nvidia-smi's fallback.
        auto same_gpu = std::find_if(files.begin(), files.end(), [](const std::unique_ptr<PowerSource>& f) {
            return f->vendor().empty() || f->vendor() == "0x10de";
        });
        std::unique_ptr<PowerSource> fallback;
        if (same_gpu != files.end()) {
            fallback = std::move(*same_gpu);
            files.erase(same_gpu);
        }
        add_answering(gpus, std::move(lead), std::move(fallback));
    }
    for (std::unique_ptr<PowerSource>& f : files) add_answering(gpus, std::move(f), nullptr);
    drop_second_readers(gpus);
    if (gpus.empty()) {
        if (!g_gpus.sleepers.empty()) {
            wait_for_sleepers();
        } else {
            report_no_source();
        }
        return;
    }
    add_sleepers(gpus, std::move(g_gpus.sleepers), nvml, smi);
    g_gpus.sleepers.clear();
    start_sampling(std::move(gpus));
}

}  // namespace

std::string source_line(const PowerSource& source) {
    char text[640];
    std::snprintf(text, sizeof text, "voltrace: source: %s", source.name().c_str());
    return text;
}

void do_track() {
    release_power_sources();
    g_tracking = false;  // until a source answers
    PowerCandidates c = power_candidates(g_power_roots);
    PowerSource* nvml_ptr = c.nvml.get();
    PowerSource* smi_ptr = c.nvidia_smi.get();
    // NVML needs no process; when it answers, nvidia-smi is never run.
    std::unique_ptr<PowerSource> nvml;
    if (awake(c.nvml) && source_answered(c.nvml->read())) nvml = std::move(c.nvml);
    for (std::unique_ptr<PowerSource>& l : c.libraries)
        if (awake(l) && source_answered(l->read())) g_gpus.probe_libraries.push_back(std::move(l));
    for (std::unique_ptr<PowerSource>& f : c.files)
        if (awake(f) && source_answered(f->read())) g_gpus.probe_files.push_back(std::move(f));
    if (nvml) {
        settle_discovery(std::move(nvml), false, nvml_ptr, smi_ptr);
        return;
    }
    if (awake(c.nvidia_smi)) {
        Reading r = c.nvidia_smi->read();
        if (r.outcome == Outcome::pending) {
            g_gpus.probing = std::move(c.nvidia_smi);
            // The window is answered while the probe runs: it shows no samples yet.
            primary().samples.clear();
            refresh_view(primary().mx);
            draw_all();
            return;
        }
        if (source_answered(r)) {
            settle_discovery(std::move(c.nvidia_smi), true, nvml_ptr, smi_ptr);
            return;
        }
    }
    settle_discovery(nullptr, false, nvml_ptr, smi_ptr);
}

void tick() {
    if (!g_tracking) {
        if (!g_gpus.probing && sleeper_woke()) do_track();  // probed as at Refresh
        return;
    }
    if (power_work_pending()) return;
    // All GPUs are read in the same tick, the primary last: its reading
    // prints the console line, and the frame is drawn once for all.
    Changes c;
    for (GpuState& gpu : g_gpus.gpus)
        if (!g_gpus.is_primary(gpu)) c |= sample_gpu(gpu);
    c |= sample_gpu(primary());
    show(c);
}

bool power_work_pending() {
    return g_gpus.probing || std::any_of(g_gpus.gpus.begin(), g_gpus.gpus.end(),
                                         [](const GpuState& gpu) { return gpu.reading_pending; });
}

void poll_power_work() {
    if (g_gpus.probing) {
        Reading r = g_gpus.probing->poll();
        if (r.outcome == Outcome::pending) return;
        std::unique_ptr<PowerSource> smi = std::move(g_gpus.probing);
        PowerSource* smi_ptr = smi.get();
        if (source_answered(r)) {
            settle_discovery(std::move(smi), true, nullptr, smi_ptr);
        } else {
            settle_discovery(nullptr, false, nullptr, smi_ptr);
        }
        return;
    }
    Changes c;
    for (GpuState& gpu : g_gpus.gpus) {
        if (!gpu.reading_pending) continue;
        Reading r = gpu.source->poll();
        if (r.outcome == Outcome::pending) continue;
        gpu.reading_pending = false;
        c |= take(gpu, r);
    }
    show(c);
}

bool select_next_gpu() {
    if (g_gpus.gpus.size() < 2) return false;
    g_gpus.primary = (g_gpus.primary + 1) % g_gpus.gpus.size();
    GpuState& gpu = primary();
    announce(source_line(*gpu.source));
    if (gpu.asleep) set_label_text(g_status_label, kAsleepText);
    refresh_view(gpu.mx);
    return true;
}

void cancel_power_work() {
    g_gpus.probing.reset();
    g_gpus.probe_libraries.clear();
    g_gpus.probe_files.clear();
    for (GpuState& gpu : g_gpus.gpus) {
        if (gpu.reading_pending && gpu.source) gpu.source->cancel();
        gpu.reading_pending = false;
    }
    g_gpus.sleepers.clear();
}

void release_power_sources() { keep_primary_only(g_gpus); }
