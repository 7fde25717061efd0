// What the widgets show of the samples: the graph series, the list rows and
// the summary line; and the Stop and "Show example data" actions.
#pragma once

#include <string>
#include <vector>

#include "app/gpu_state.hpp"
#include "mosskit/widgets/graph.hpp"

struct GtkLabel;

// One graph line per GPU, in the set's order: the primary in the orange it
// always had, each other in a colour of its own, named by its legend (marked
// when asleep or lost). A single GPU gives today's one "watts" line.
std::vector<XGraph::Series> graph_series(const GpuSet& set);

// "energy 0.123 Wh over 0:05:00, average 42.0 W[, limit 250 W]" since the
// GPU's sampling began; empty before it began.
std::string energy_line(const GpuState& gpu);

// Puts a new text into a label and clears its selection; a null label is skipped.
void set_label_text(GtkLabel* label, const std::string& text);

// Rebuilds the graph from every GPU, and the list, the summary and the
// energy line from the primary's readings; scale is the wattage that fills a
// whole list bar.
void refresh_view(double scale);

// Stops live sampling and prints the final summary (once).
void do_stop();

// Replaces the samples with the twelve-value example trace.
void do_mock();

// Reading i (0..11) of the example trace, in watts.
double mock_trace_watts(int i);
