// What the widgets show of the samples: the graph series, the list rows and
// the summary line; and the Stop and "Show example data" actions.
#pragma once

#include <string>

struct GtkLabel;

// Puts a new text into a label and clears its selection; a null label is skipped.
void set_label_text(GtkLabel* label, const std::string& text);

// Rebuilds the graph, the list and the summary from g_samples; scale is the
// wattage that fills a whole list bar.
void refresh_view(double scale);

// Stops live sampling and prints the final summary (once).
void do_stop();

// Replaces the samples with the twelve-value example trace.
void do_mock();

// Reading i (0..11) of the example trace, in watts.
double mock_trace_watts(int i);
