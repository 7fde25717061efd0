#include "app/views.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/sampling.hpp"
#include "app/text_bar.hpp"
#include "mosskit/runtime/service.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace {

constexpr int kMockSamples = 12;

// Mean change per sample over the window, 0 with fewer than two samples.
double trend_per_sample() {
    std::size_t n = g_samples.size();
    if (n < 2) return 0;
    return (g_samples.back().watts - g_samples.front().watts) / static_cast<double>(n - 1);
}

const char* trend_suffix(double trend) {
    if (trend > 0.5) return " (rising)";
    if (trend < -0.5) return " (falling)";
    return " (flat)";
}

std::string source_text() {
    if (!g_have_gpu) return "mock trace";
    return g_power.source ? g_power.source->name() : std::string();
}

void fill_graph() {
    if (!g_graph) return;
    g_graph->series.clear();
    g_graph->view_start = 0;
    g_graph->view_count = 0;
    XGraph::Series watts;
    watts.name = "watts";
    watts.rgb = Srgb{200, 120, 30};
    watts.kind = 0;
    for (const Sample& s : g_samples) watts.values.push_back(s.watts);
    g_graph->series.push_back(std::move(watts));
    g_graph->auto_range = true;

    g_graph->x_labels.clear();
    for (std::size_t i = 0; i < g_samples.size(); ++i)
        g_graph->x_labels.push_back(i % 10 == 0 ? std::to_string(i) + "s" : std::string());
}

void fill_table(double scale) {
    if (!g_table) return;
    g_table->rows.clear();
    g_table->selected = 0;
    g_table->top = 0;
    for (std::size_t i = 0; i < g_samples.size(); ++i) {
        char index[16];
        char watts[16];
        std::snprintf(index, sizeof index, "%d", static_cast<int>(i));
        std::snprintf(watts, sizeof watts, "%.1f", g_samples[i].watts);
        // One sample per second, so the TIME (s) column repeats the index.
        g_table->rows.push_back({index, index, watts, text_bar(g_samples[i].watts, scale)});
    }
}

void fill_summary() {
    if (g_samples.empty()) {
        set_label_text(g_summary_label, "(no samples yet)");
        return;
    }
    double trend = trend_per_sample();
    char line[256];
    std::snprintf(line, sizeof line,
                  "voltrace: %.80s: %d samples; watts min %.1f, max %.1f, last %.1f W; "
                  "trend %+.1f W/sample%s",
                  source_text().c_str(), static_cast<int>(g_samples.size()), g_w_mn, g_w_mx, g_w_last,
                  trend, trend_suffix(trend));
    set_label_text(g_summary_label, line);
}

// Triangle wave over one period p in 0..1: -1 -> 1 -> -1.
double triangle(double p) { return p < 0.5 ? 4 * p - 1 : 3 - 4 * p; }

double fraction(double x) {
    double f = x - static_cast<int>(x);
    return f < 0 ? f + 1 : f;
}

}  // namespace

void set_label_text(GtkLabel* label, const std::string& text) {
    if (!label) return;
    label->text = text;
    label->sel_start = -1;
    label->sel_end = -1;
}

void refresh_view(double scale) {
    fill_graph();
    fill_table(scale);
    fill_summary();
}

void do_stop() {
    cancel_power_work();
    if (!g_tracking) return;
    g_tracking = false;
    char line[256];
    std::snprintf(line, sizeof line, "voltrace: stopped after %d samples; watts min %.1f, max %.1f, last %.1f W",
                  static_cast<int>(g_samples.size()), g_w_mn, g_w_mx, g_w_last);
    std::printf("%s\n", line);
    mk_flush_stdout();
    set_label_text(g_summary_label, line);
    draw_all();
}

double mock_trace_watts(int i) {
    double t = i;
    double w = 120 + 60 * triangle(fraction(t / 6)) + 25 * triangle(fraction(t / 1.8));
    return std::max(w, 0.0);
}

void do_mock() {
    cancel_power_work();
    g_tracking = false;
    g_have_gpu = false;
    g_samples.clear();
    g_w_mn = g_w_mx = g_w_last = 0;
    const char* status = "voltrace (mock trace, W)";
    set_label_text(g_status_label, status);
    std::printf("%s\n", status);

    for (int i = 0; i < kMockSamples; ++i) {
        double w = mock_trace_watts(i);
        if (g_samples.empty()) {
            g_w_mn = g_w_mx = w;
        } else {
            g_w_mn = std::min(g_w_mn, w);
            g_w_mx = std::max(g_w_mx, w);
        }
        g_w_last = w;
        g_samples.push_back(Sample{w});
        std::printf("  %5.0fs %6.1fW |%s|\n", static_cast<double>(i), w, text_bar(w, 200.0).c_str());
    }
    mk_flush_stdout();
    refresh_view(200.0);

    char line[256];
    std::snprintf(line, sizeof line,
                  "example: %d samples; watts min %.1f, max %.1f, last %.1f W; trend %+.1f W/sample",
                  static_cast<int>(g_samples.size()), g_w_mn, g_w_mx, g_w_last, trend_per_sample());
    set_label_text(g_summary_label, line);
    draw_all();
}
