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
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace {

constexpr int kMockSamples = 12;
// Line k of the graph: a colour of the theme's eight, and beyond eight the
// same colours again with the next pattern (dashed, thin, thin dashed).
void style_line(XGraph::Series& line, std::size_t k) {
    const auto colours = mk_line_colours(g_theme);
    line.rgb = mk_srgb(colours[k % colours.size()]);
    line.pattern = static_cast<int>(k / colours.size());
}

GpuState& primary() { return g_gpus.primary_gpu(); }

// Mean change per sample over the window, 0 with fewer than two samples.
double trend_per_sample(const std::vector<Sample>& samples) {
    std::size_t n = samples.size();
    if (n < 2) return 0;
    return (samples.back().watts - samples.front().watts) / static_cast<double>(n - 1);
}

const char* trend_suffix(double trend) {
    if (trend > 0.5) return " (rising)";
    if (trend < -0.5) return " (falling)";
    return " (flat)";
}

std::string source_text(const GpuState& gpu) {
    if (!g_have_gpu) return "mock trace";
    return gpu.source ? gpu.source->name() : std::string();
}

XGraph::Series line_of(const GpuState& gpu, std::string name) {
    XGraph::Series line;
    line.name = std::move(name);
    line.kind = 0;
    for (const Sample& s : gpu.samples) line.values.push_back(s.watts);
    return line;
}

// The primary's enforced limit, when it has one: a dashed line in the graph.
void fill_limit(const GpuState& gpu) {
    g_graph->levels.clear();
    if (gpu.limit_w > 0 && gpu.source) {
        char label[48];
        std::snprintf(label, sizeof label, "limit %.0f W", gpu.limit_w);
        g_graph->levels.push_back(XGraph::Level{gpu.limit_w, label});
    }
}

void fill_graph() {
    if (!g_graph) return;
    g_graph->series = graph_series(g_gpus);
    g_graph->view_start = 0;
    g_graph->view_count = 0;
    g_graph->auto_range = true;
    fill_limit(primary());

    g_graph->x_labels.clear();
    std::size_t items = static_cast<std::size_t>(g_graph->item_count());
    for (std::size_t i = 0; i < items; ++i)
        g_graph->x_labels.push_back(i % 10 == 0 ? std::to_string(i) + "s" : std::string());
}

void fill_table(const std::vector<Sample>& samples, double scale) {
    if (!g_table) return;
    g_table->rows.clear();
    g_table->selected = 0;
    g_table->top = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        char index[16];
        char watts[16];
        std::snprintf(index, sizeof index, "%d", static_cast<int>(i));
        std::snprintf(watts, sizeof watts, "%.1f", samples[i].watts);
        // One sample per second, so the TIME (s) column repeats the index.
        g_table->rows.push_back({index, index, watts, text_bar(samples[i].watts, scale)});
    }
}

void fill_summary(const GpuState& gpu) {
    if (gpu.samples.empty()) {
        set_label_text(g_summary_label, "(no samples yet)");
        return;
    }
    double trend = trend_per_sample(gpu.samples);
    char line[256];
    std::snprintf(line, sizeof line,
                  "voltrace: %.80s: %d samples; watts min %.1f, max %.1f, last %.1f W; "
                  "trend %+.1f W/sample%s",
                  source_text(gpu).c_str(), static_cast<int>(gpu.samples.size()), gpu.w_mn, gpu.w_mx,
                  gpu.w_last, trend, trend_suffix(trend));
    set_label_text(g_summary_label, line);
}

// Triangle wave over one period p in 0..1: -1 -> 1 -> -1.
double triangle(double p) { return p < 0.5 ? 4 * p - 1 : 3 - 4 * p; }

double fraction(double x) {
    double f = x - static_cast<int>(x);
    return f < 0 ? f + 1 : f;
}

}  // namespace

std::vector<XGraph::Series> graph_series(const GpuSet& set) {
    std::vector<XGraph::Series> lines;
    // One GPU keeps the graph as it always was.
    if (set.gpus.size() < 2) {
        if (!set.gpus.empty()) {
            lines.push_back(line_of(set.gpus.front(), "watts"));
            style_line(lines.back(), 0);
        }
        return lines;
    }
    // A GPU's colour follows its place in the set, which g does not change;
    // the primary is marked in the legend instead.
    for (std::size_t k = 0; k < set.gpus.size(); ++k) {
        const GpuState& gpu = set.gpus[k];
        if (gpu.lost && !gpu.answered) continue;  // found asleep, and was no source once awake
        std::string name = gpu.source ? gpu.source->legend() : std::string("GPU");
        if (gpu.lost) {
            name += " (lost)";
        } else if (gpu.asleep) {
            name += " (asleep)";
        }
        lines.push_back(line_of(gpu, std::move(name)));
        style_line(lines.back(), k);
        lines.back().marked = set.is_primary(gpu);
    }
    return lines;
}

std::string energy_line(const GpuState& gpu) {
    if (!gpu.energy.started) return std::string();
    long seconds = static_cast<long>(gpu.energy.seconds());
    char line[160];
    int n = std::snprintf(line, sizeof line, "energy %.3f Wh over %d:%02d:%02d, average %.1f W",
                          gpu.energy.total_joules() / 3600.0, static_cast<int>(seconds / 3600),
                          static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                          gpu.energy.average_watts());
    if (gpu.limit_w > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof line)
        std::snprintf(line + n, sizeof line - n, ", limit %.0f W", gpu.limit_w);
    return line;
}

void set_label_text(GtkLabel* label, const std::string& text) {
    if (!label) return;
    label->text = text;
    label->sel_start = -1;
    label->sel_end = -1;
}

void refresh_view(double scale) {
    GpuState& gpu = primary();
    fill_graph();
    fill_table(gpu.samples, scale);
    fill_summary(gpu);
    set_label_text(g_energy_label, g_have_gpu && gpu.source ? energy_line(gpu) : std::string());
}

void do_stop() {
    cancel_power_work();
    if (!g_tracking) return;
    g_tracking = false;
    const GpuState& gpu = primary();
    char line[256];
    std::snprintf(line, sizeof line, "voltrace: stopped after %d samples; watts min %.1f, max %.1f, last %.1f W",
                  static_cast<int>(gpu.samples.size()), gpu.w_mn, gpu.w_mx, gpu.w_last);
    std::printf("%s\n", line);
    std::string energy = energy_line(gpu);
    if (!energy.empty()) std::printf("voltrace: %s\n", energy.c_str());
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
    release_power_sources();  // the example trace stands alone in the graph
    g_tracking = false;
    g_have_gpu = false;
    GpuState& gpu = primary();
    gpu.samples.clear();
    gpu.w_mn = gpu.w_mx = gpu.w_last = 0;
    gpu.limit_w = 0;
    gpu.energy = EnergyMeter{};
    const char* status = "voltrace (mock trace, W)";
    set_label_text(g_status_label, status);
    std::printf("%s\n", status);

    for (int i = 0; i < kMockSamples; ++i) {
        double w = mock_trace_watts(i);
        if (gpu.samples.empty()) {
            gpu.w_mn = gpu.w_mx = w;
        } else {
            gpu.w_mn = std::min(gpu.w_mn, w);
            gpu.w_mx = std::max(gpu.w_mx, w);
        }
        gpu.w_last = w;
        gpu.samples.push_back(Sample{w});
        std::printf("  %5.0fs %6.1fW |%s|\n", static_cast<double>(i), w, text_bar(w, 200.0).c_str());
    }
    mk_flush_stdout();
    refresh_view(200.0);

    char line[256];
    std::snprintf(line, sizeof line,
                  "example: %d samples; watts min %.1f, max %.1f, last %.1f W; trend %+.1f W/sample",
                  static_cast<int>(gpu.samples.size()), gpu.w_mn, gpu.w_mx, gpu.w_last,
                  trend_per_sample(gpu.samples));
    set_label_text(g_summary_label, line);
    draw_all();
}
