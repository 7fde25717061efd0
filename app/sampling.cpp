#include "app/sampling.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/text_bar.hpp"
#include "app/views.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

const char* const kAsleepText = "voltrace: GPU asleep (not polled)";

void restart_statistics() {
    g_samples.clear();
    g_w_mn = g_w_mx = g_w_last = 0;
    g_mx = 1.0;
}

// The text goes on the status label and, as a line, on the console.
void announce(const std::string& text) {
    set_label_text(g_status_label, text);
    std::printf("%s\n", text.c_str());
    mk_flush_stdout();
}

std::string source_line() {
    char text[640];
    std::snprintf(text, sizeof text, "voltrace: source: %s", g_power.source->name().c_str());
    return text;
}

void report_no_source() {
    g_tracking = false;
    g_have_gpu = false;
    g_samples.clear();
    announce("voltrace: no GPU found (no nvidia-smi, no DRM/hwmon power sensor)");
    refresh_view(200.0);
    set_label_text(g_summary_label, "(no GPU -- use Show example data for a synthetic trace)");
    draw_all();
}

void report_lost_source() {
    g_tracking = false;
    announce("voltrace: lost GPU power source");
    draw_all();
}

// Discovery passed over sleeping GPUs and found nothing awake: each tick
// looks at their state until one wakes.
void wait_for_sleepers() {
    g_tracking = false;
    g_have_gpu = false;
    g_samples.clear();
    announce(kAsleepText);
    refresh_view(g_mx);
    draw_all();
}

void accept_reading(double value) {
    if (value > g_mx) g_mx = value;
    if (g_samples.empty()) {
        g_w_mn = g_w_mx = value;
    } else {
        if (value < g_w_mn) g_w_mn = value;
        if (value > g_w_mx) g_w_mx = value;
    }
    g_w_last = value;
    g_samples.push_back(Sample{value});
    if (g_samples.size() > kMaxSamples) g_samples.erase(g_samples.begin());
    double newest = static_cast<double>(g_samples.size() - 1);
    std::printf("  %5.0fs %6.1fW |%s|\n", newest, value, text_bar(value, g_mx).c_str());
    mk_flush_stdout();
    refresh_view(g_mx);
    draw_all();
}

void fall_asleep() {
    if (!g_power.asleep) {
        g_power.asleep = true;
        announce(kAsleepText);  // once each time sleep begins
        draw_all();
    }
}

void wake_up() {
    g_power.asleep = false;
    set_label_text(g_status_label, source_line());
    draw_all();
}

void start_sampling(std::unique_ptr<PowerSource> source, std::unique_ptr<PowerSource> fallback) {
    g_power.source = std::move(source);
    g_power.fallback = std::move(fallback);
    g_power.sleepers.clear();
    g_power.asleep = false;
    g_have_gpu = true;
    restart_statistics();
    g_tracking = true;
    announce(source_line());
    refresh_view(g_mx);
    draw_all();
    tick();
}

// nvidia-smi did not answer: the power file, else a sleeping GPU, else nothing.
void settle_discovery(std::unique_ptr<PowerSource> file) {
    if (file) {
        start_sampling(std::move(file), nullptr);
    } else if (!g_power.sleepers.empty()) {
        wait_for_sleepers();
    } else {
        report_no_source();
    }
}

// A reading, or a counter's new baseline, from a GPU that answers: if it
// slept, the status line names the source again.
void take_answer(const Reading& r) {
    if (g_power.asleep) wake_up();
    if (r.outcome == Outcome::reading) accept_reading(r.watts);
}

// What one reading gave. Without one, the power file behind nvidia-smi
// answers instead, for good once nvidia-smi is gone; else the source is lost.
void take(const Reading& r) {
    switch (r.outcome) {
        case Outcome::pending:
            g_power.reading_pending = true;
            return;
        case Outcome::reading:
        case Outcome::baseline:
            take_answer(r);
            return;
        case Outcome::none:
        case Outcome::gone:
            break;
    }
    PowerSource* file = g_power.fallback.get();
    if (!file) {
        report_lost_source();
        return;
    }
    if (r.outcome == Outcome::gone) g_power.source = std::move(g_power.fallback);
    if (file->asleep()) {
        fall_asleep();
        return;
    }
    Reading f = file->read();
    if (source_answered(f)) {
        take_answer(f);
    } else {
        report_lost_source();
    }
}

// A sleeping candidate of the last discovery is awake.
bool sleeper_woke() {
    return std::any_of(g_power.sleepers.begin(), g_power.sleepers.end(),
                       [](const std::unique_ptr<PowerSource>& s) { return !s->asleep(); });
}

// Moves a sleeping candidate aside (it is not probed) and says whether it was awake.
bool awake(std::unique_ptr<PowerSource>& candidate) {
    if (!candidate->asleep()) return true;
    g_power.sleepers.push_back(std::move(candidate));
    return false;
}

}  // namespace

void do_track() {
    release_power_sources();
    g_tracking = false;  // until a source answers
    PowerCandidates c = power_candidates(g_power_roots);
    // NVML needs no process; when it answers, nvidia-smi is never run.
    if (awake(c.nvml) && source_answered(c.nvml->read())) {
        start_sampling(std::move(c.nvml), nullptr);
        return;
    }
    // The first file that reads is the source without nvidia-smi, and its
    // fallback with it.
    std::unique_ptr<PowerSource> file;
    for (std::unique_ptr<PowerSource>& f : c.files) {
        if (awake(f) && source_answered(f->read())) {
            file = std::move(f);
            break;
        }
    }
    if (awake(c.nvidia_smi)) {
        Reading r = c.nvidia_smi->read();
        if (r.outcome == Outcome::pending) {
            g_power.probing = std::move(c.nvidia_smi);
            g_power.fallback = std::move(file);
            // The window is answered while the probe runs: it shows no samples yet.
            g_samples.clear();
            refresh_view(g_mx);
            draw_all();
            return;
        }
        if (source_answered(r)) {
            start_sampling(std::move(c.nvidia_smi), std::move(file));
            return;
        }
    }
    settle_discovery(std::move(file));
}

void tick() {
    if (!g_tracking) {
        if (!g_power.probing && sleeper_woke()) do_track();  // probed as at Refresh
        return;
    }
    if (g_power.reading_pending) return;
    if (g_power.source->asleep()) {
        fall_asleep();
        return;
    }
    take(g_power.source->read());
}

bool power_work_pending() { return g_power.probing || g_power.reading_pending; }

void poll_power_work() {
    if (g_power.probing) {
        Reading r = g_power.probing->poll();
        if (r.outcome == Outcome::pending) return;
        std::unique_ptr<PowerSource> smi = std::move(g_power.probing);
        std::unique_ptr<PowerSource> file = std::move(g_power.fallback);
        if (source_answered(r)) {
            start_sampling(std::move(smi), std::move(file));
        } else {
            settle_discovery(std::move(file));
        }
        return;
    }
    if (g_power.reading_pending) {
        Reading r = g_power.source->poll();
        if (r.outcome == Outcome::pending) return;
        g_power.reading_pending = false;
        take(r);
    }
}

void cancel_power_work() {
    if (g_power.probing) {
        g_power.probing.reset();
        g_power.fallback.reset();
    }
    if (g_power.reading_pending && g_power.source) g_power.source->cancel();
    g_power.reading_pending = false;
    g_power.sleepers.clear();
}

void release_power_sources() { g_power = PowerState{}; }
