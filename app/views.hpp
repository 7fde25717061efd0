// The window's side of sampling: a day of every GPU's readings and their
// latest state, applied from the sampler's snapshots, and what the widgets
// show of them (the graph's lines, the list's rows, the status, summary and
// energy lines). Nothing here samples; the buttons and keys only ask.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/history.hpp"
#include "app/marks.hpp"
#include "app/snapshot.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/list_view.hpp"

struct GtkLabel;

// Items the graph shows by default: the newest readings.
inline constexpr double kDefaultGraphItems = 120;

// A GPU's readings in the history, as a graph line.
class HistorySeries : public XGraphSource {
public:
    HistorySeries(const History& history, std::size_t gpu) : history_(history), gpu_(gpu) {}
    std::int64_t first() const override { return history_.first(); }
    std::int64_t end() const override { return history_.end(); }
    double value(std::int64_t item) const override { return history_.watts(gpu_, item); }
    void values(std::int64_t from, std::int64_t to, double* out) const override {
        history_.watts(gpu_, from, to, out);
    }
    bool range(std::int64_t from, std::int64_t to, double& lo, double& hi) const override {
        return history_.range(gpu_, from, to, lo, hi);
    }

private:
    const History& history_;
    std::size_t gpu_;
};

struct ViewModel;

// The primary GPU's readings as the list's rows: SAMPLE, TIME (s), WATTS, BAR,
// formatted when the list draws them.
class HistoryRows : public TListRows {
public:
    explicit HistoryRows(const ViewModel& model) : model_(model) {}
    int count() const override;
    std::vector<std::string> row(int index) const override;

private:
    // A row as last written, with all it was written from: the list asks
    // for every row in view twice a reading, and most of them only moved.
    struct From {
        std::int64_t tick = -1;
        std::uint64_t watts = 0, seconds = 0, scale = 0;  // the doubles' bits: a gap's NaN matches itself
        bool whole_seconds = false;
        friend bool operator==(const From&, const From&) = default;
    };
    struct Written {
        From from;
        std::vector<std::string> cells;
    };
    const ViewModel& model_;
    mutable std::array<Written, 128> written_;  // by tick, more than a screen's rows
};

struct ViewModel {
    ViewModel();
    ViewModel(const ViewModel&) = delete;
    ViewModel& operator=(const ViewModel&) = delete;

    History history;
    std::vector<GpuView> gpus;
    std::size_t primary = 0;
    bool have_gpu = false;
    bool sampling = false;
    bool whole_seconds = true;
    std::optional<std::string> summary;  // shown instead of the summary until the next reading
    std::vector<std::unique_ptr<HistorySeries>> lines;  // one per GPU
    HistoryRows rows{*this};

    const GpuView* primary_gpu() const { return primary < gpus.size() ? &gpus[primary] : nullptr; }
};

// One graph line per GPU, in the set's order: the primary in the first line
// colour (orange), each other in a colour of its own, named by its legend
// (marked when asleep or lost). A single GPU gives one line named "watts".
std::vector<XGraph::Series> graph_series(const ViewModel& model);

// Puts a new text into a label and clears its selection; a null label is
// skipped. True when that changed what the label shows.
bool set_label_text(GtkLabel* label, const std::string& text);

// Takes a snapshot into the model and the widgets: the history, the graph
// (zoom and pan kept), the list (its selection kept while the reading is
// held, else following the newest), the status, summary and energy lines.
// Returns the widgets it changed.
Marks apply_snapshot(ViewModel& model, const Snapshot& snapshot);

// The widgets as the model says: graph lines, list rows, summary and energy;
// returns the widgets changed.
Marks refresh_views(ViewModel& model);
