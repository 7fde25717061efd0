#include "app/views.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "app/app_state.hpp"
#include "app/messages.hpp"
#include "app/text_bar.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/label.hpp"

namespace {

// The theme's line colours, chosen once per theme: choosing compares colours
// in Lab, too slow for every line of every view.
const std::array<Rgb8, kMkLineColours>& line_colours() {
    static const MkTheme* chosen_for = nullptr;
    static std::array<Rgb8, kMkLineColours> colours = mk_line_colours(nullptr);
    if (chosen_for != mk_theme_active_ref()) {
        colours = mk_line_colours(mk_theme_active_ref());
        chosen_for = mk_theme_active_ref();
    }
    return colours;
}

// Line k of the graph: a colour of the theme's eight, and beyond eight the
// same colours again with the next pattern (dashed, thin, thin dashed).
void style_line(XGraph::Series& line, std::size_t k) {
    const auto& colours = line_colours();
    line.rgb = mk_srgb(colours[k % colours.size()]);
    line.pattern = static_cast<int>(k / colours.size());
}

XGraph::Series line_of(std::string name, const XGraphSource* source) {
    XGraph::Series line;
    line.name = std::move(name);
    line.kind = 0;
    line.source = source;
    return line;
}

std::string summary_text(const ViewModel& model) {
    const GpuView* gpu = model.primary_gpu();
    double first_w = 0, last_w = 0;
    if (!gpu || !model.history.first_and_last(model.primary, first_w, last_w)) return kNoSamplesText;
    std::string source = model.have_gpu ? gpu->source_name : std::string("mock trace");
    return summary_line(source, model.history.readings(model.primary), gpu->min_w, gpu->max_w, gpu->last_w, first_w);
}

// The primary's enforced limit, when it has one: a dashed line in the graph.
void fill_limit(const ViewModel& model) {
    g_graph->levels.clear();
    const GpuView* gpu = model.primary_gpu();
    if (gpu && model.have_gpu && gpu->limit_w > 0) {
        char label[48];
        std::snprintf(label, sizeof label, "limit %.0f W", gpu->limit_w);
        g_graph->levels.push_back(XGraph::Level{gpu->limit_w, label});
    }
}

// The list's place in the history, by tick, so it survives the oldest ticks going.
struct ListPlace {
    std::int64_t selected = -1;  // the tick selected; -1 none
    std::int64_t top = 0;
    bool following = true;  // nothing selected and the newest rows in view
};

ListPlace list_place(const ViewModel& model) {
    ListPlace place;
    if (!g_table) return place;
    std::int64_t first = model.history.first();
    place.selected = g_table->selected >= 0 ? first + g_table->selected : -1;
    place.top = first + g_table->top;
    place.following = g_table->selected < 0 && g_table->top >= g_table->last_top();
    return place;
}

void restore_list_place(const ViewModel& model, const ListPlace& place) {
    if (!g_table) return;
    const History& h = model.history;
    bool held = place.selected >= 0 && h.holds(place.selected);
    g_table->selected = held ? static_cast<int>(place.selected - h.first()) : -1;
    // A selection that left the history gives the list back to the newest readings.
    if (place.following || (place.selected >= 0 && !held)) {
        g_table->top = g_table->last_top();
        return;
    }
    g_table->top = std::clamp(static_cast<int>(place.top - h.first()), 0, g_table->last_top());
    if (held) g_table->keep_selection_visible();
}

}  // namespace

int HistoryRows::count() const { return static_cast<int>(model_.history.end() - model_.history.first()); }

std::vector<std::string> HistoryRows::row(int index) const {
    const History& h = model_.history;
    std::int64_t tick = h.first() + index;
    const GpuView* gpu = model_.primary_gpu();
    double w = gpu ? h.watts(model_.primary, tick) : NAN;
    const double seconds = h.seconds(tick), scale = gpu ? gpu->bar_scale_w : 0;
    const From from{tick, std::bit_cast<std::uint64_t>(w), std::bit_cast<std::uint64_t>(seconds),
                    std::bit_cast<std::uint64_t>(scale), model_.whole_seconds};
    Written& row = written_[static_cast<std::size_t>(tick) % written_.size()];
    if (row.from == from) return row.cells;
    row.from = from;
    row.cells = {std::to_string(tick), seconds_text(seconds, model_.whole_seconds)};
    if (std::isnan(w))
        row.cells.insert(row.cells.end(), {"-", ""});  // no reading at this tick
    else
        row.cells.insert(row.cells.end(), {fixed_text(w, 1), text_bar(w, scale)});
    return row.cells;
}

ViewModel::ViewModel() { history.restart(0); }

std::vector<XGraph::Series> graph_series(const ViewModel& model) {
    std::vector<XGraph::Series> lines;
    // One GPU: the single "watts" line, without a legend strip.
    if (model.gpus.size() < 2) {
        lines.push_back(line_of("watts", model.lines.empty() ? nullptr : model.lines.front().get()));
        style_line(lines.back(), 0);
        return lines;
    }
    // A GPU's colour follows its place in the set, which g does not change;
    // the primary is marked in the legend instead.
    for (std::size_t k = 0; k < model.gpus.size(); ++k) {
        const GpuView& gpu = model.gpus[k];
        if (!gpu.shown) continue;  // found asleep, and was no source once awake
        std::string name = gpu.legend.empty() ? std::string("GPU") : gpu.legend;
        if (gpu.lost) {
            name += " (lost)";
        } else if (gpu.asleep) {
            name += " (asleep)";
        }
        lines.push_back(line_of(std::move(name), k < model.lines.size() ? model.lines[k].get() : nullptr));
        style_line(lines.back(), k);
        lines.back().marked = k == model.primary;
    }
    return lines;
}

bool set_label_text(GtkLabel* label, const std::string& text) {
    if (!label) return false;
    const bool changed = label->text != text || label->sel_start != -1 || label->sel_end != -1;
    label->text = text;
    label->sel_start = -1;
    label->sel_end = -1;
    return changed;
}

Marks apply_snapshot(ViewModel& model, const Snapshot& s) {
    ListPlace place = list_place(model);
    if (s.restart) {
        model.history.restart(s.gpus.size());
        model.summary.reset();
        place = ListPlace{};
    }
    for (const TickBegun& t : s.ticks) model.history.add_tick(t.tick, t.seconds);
    for (const GpuReading& r : s.readings) model.history.set(r.gpu, r.tick, r.watts);
    model.gpus = s.gpus;
    model.primary = s.primary;
    model.have_gpu = s.have_gpu;
    model.sampling = s.sampling;
    model.whole_seconds = s.whole_seconds;
    if (s.summary) {
        model.summary = s.summary;
    } else if (!s.readings.empty()) {
        model.summary.reset();  // a stop line stays until the next reading
    }
    if (model.lines.size() != model.gpus.size()) {
        model.lines.clear();
        for (std::size_t i = 0; i < model.gpus.size(); ++i)
            model.lines.push_back(std::make_unique<HistorySeries>(model.history, i));
    }
    Marks marks;
    if (s.status && set_label_text(g_status_label, *s.status)) marks.mark(Mark::status);
    marks |= refresh_views(model);
    restore_list_place(model, place);
    if (s.restart && g_graph) g_graph->reset_view();
    return marks;
}

Marks refresh_views(ViewModel& model) {
    // The lines and the rows come from the history, which any snapshot may
    // have moved on.
    Marks marks;
    if (g_graph) {
        g_graph->series = graph_series(model);
        fill_limit(model);
        marks.mark(Mark::graph);
    }
    if (g_table) {
        g_table->rows.clear();
        g_table->row_source = &model.rows;
        marks.mark(Mark::table);
    }
    if (set_label_text(g_summary_label, model.summary ? *model.summary : summary_text(model)))
        marks.mark(Mark::summary);
    const GpuView* gpu = model.primary_gpu();
    if (set_label_text(g_energy_label, model.have_gpu && gpu ? energy_line(gpu->energy, gpu->limit_w) : std::string()))
        marks.mark(Mark::energy);
    return marks;
}
