// The application's state: the window and its widgets (set up by main) and the
// sampling state (written by sampling and the views). Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/power/discovery.hpp"
#include "mosskit/runtime/options.hpp"
#include "x11_win32/mkx.h"

struct SStyle_Manager;
struct GtkLabel;
struct GtkButton;
struct TListView;
struct XGraph;

// One reading.
struct Sample {
    double watts = 0;  // never negative
};

inline constexpr std::size_t kMaxSamples = 120;

extern MkOptions g_opts;
extern const MkTheme* g_theme;  // null without a theme
extern Display* g_display;
extern Window g_window;
extern GC g_gc;
extern SStyle_Manager* g_styles;
extern GtkLabel* g_title_label;
extern GtkLabel* g_status_label;
extern GtkLabel* g_summary_label;
extern XGraph* g_graph;
extern TListView* g_table;
extern GtkButton* g_refresh_button;
extern GtkButton* g_stop_button;
extern GtkButton* g_mock_button;

extern std::vector<Sample> g_samples;  // oldest first, at most kMaxSamples
extern double g_w_mn;                  // watts, smallest since the last restart
extern double g_w_mx;                  // watts, largest since the last restart
extern double g_w_last;                // watts, latest reading
extern double g_mx;                    // watts filling a whole text bar; at least 1.0
extern bool g_have_gpu;                // a real source was found
extern bool g_tracking;                // tick takes readings
extern PowerRoots g_power_roots;       // where do_track looks for power sources

// The power sources sampling works with.
struct PowerState {
    std::unique_ptr<PowerSource> source;    // what tick reads; null when none
    std::unique_ptr<PowerSource> fallback;  // the power file behind nvidia-smi, or the one
                                            // waiting for nvidia-smi's probe
    std::unique_ptr<PowerSource> probing;   // nvidia-smi answering discovery's probe
    std::vector<std::unique_ptr<PowerSource>> sleepers;  // passed over asleep: waited for
    bool reading_pending = false;           // the source's reading is underway
    bool asleep = false;                    // the source slept at the last tick
};
extern PowerState g_power;
