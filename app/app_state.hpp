// The application's state: the window and its widgets (set up by main) and the
// sampling state (written by sampling and the views). Main thread only.
#pragma once

#include <vector>

#include "app/power_source.hpp"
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
extern char g_sensor[512];             // power file path, empty when none
extern bool g_have_nv;                 // readings come from nvidia-smi
extern bool g_have_gpu;                // a real source was found
extern bool g_tracking;                // tick takes readings
extern PowerRoots g_power_roots;       // where do_track looks for power files
