#include "app/sampling.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/text_bar.hpp"
#include "app/views.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

void restart_statistics() {
    g_samples.clear();
    g_w_mn = g_w_mx = g_w_last = 0;
    g_mx = 1.0;
}

void report_no_source() {
    g_tracking = false;
    g_have_gpu = false;
    g_samples.clear();
    const char* text = "voltrace: no GPU found (no nvidia-smi, no DRM/hwmon power sensor)";
    set_label_text(g_status_label, text);
    std::printf("%s\n", text);
    mk_flush_stdout();
    refresh_view(200.0);
    set_label_text(g_summary_label, "(no GPU -- use Show example data for a synthetic trace)");
    draw_all();
}

void report_lost_source() {
    g_tracking = false;
    const char* text = "voltrace: lost GPU power source";
    set_label_text(g_status_label, text);
    std::printf("%s\n", text);
    mk_flush_stdout();
    draw_all();
}

// Negative readings are refused; so are "inf" and "nan", which atof also
// turns into numbers and which would poison the statistics and the scale.
bool usable(double watts) { return std::isfinite(watts) && watts >= 0; }

// One reading in watts, or a negative value when no source delivered one.
// strtod(line, nullptr) is atof's conversion; msvcrt's own atof reads neither
// "inf" nor "nan", so on Windows it would turn them into an accepted 0 W.
double read_watts() {
    double value = -1;
    char line[64];
    if (g_have_nv) {
        if (!read_nvidia_smi_line(line, sizeof line)) {
            g_have_nv = false;  // the power file takes over until the next do_track
        } else {
            value = std::strtod(line, nullptr);
            if (usable(value)) return value;
        }
    }
    if (g_sensor[0] == '\0') return -1;
    if (read_power_file_line(g_sensor, line, sizeof line)) value = std::strtod(line, nullptr) / 1000000.0;
    return usable(value) ? value : -1;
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

}  // namespace

void do_track() {
    char path[512] = "";
    bool have_file = find_power_file(g_power_roots, path);
    char probe[64];
    bool have_nv = read_nvidia_smi_line(probe, sizeof probe);
    if (!have_file && !have_nv) {
        report_no_source();
        return;
    }
    g_have_nv = have_nv;
    g_have_gpu = true;
    std::snprintf(g_sensor, sizeof g_sensor, "%s", path);

    restart_statistics();
    g_tracking = true;
    char text[640];
    std::snprintf(text, sizeof text, "voltrace: source: %s", have_nv ? "nvidia-smi" : g_sensor);
    set_label_text(g_status_label, text);
    std::printf("%s\n", text);
    mk_flush_stdout();
    refresh_view(g_mx);
    draw_all();
    tick();
}

void tick() {
    if (!g_tracking) return;
    double value = read_watts();
    if (usable(value)) {
        accept_reading(value);
    } else {
        report_lost_source();
    }
}
