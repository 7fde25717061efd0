// The application's state: the window and its widgets (set up by main) and the
// sampling state (written by sampling and the views). Main thread only.
#pragma once

#include "app/gpu_state.hpp"
#include "app/power/discovery.hpp"
#include "mosskit/runtime/options.hpp"
#include "x11_win32/mkx.h"

struct SStyle_Manager;
struct GtkLabel;
struct GtkButton;
struct TListView;
struct XGraph;

extern MkOptions g_opts;
extern const MkTheme* g_theme;  // null without a theme
extern Display* g_display;
extern Window g_window;
extern GC g_gc;
extern SStyle_Manager* g_styles;
extern GtkLabel* g_title_label;
extern GtkLabel* g_status_label;
extern GtkLabel* g_summary_label;
extern GtkLabel* g_energy_label;
extern XGraph* g_graph;
extern TListView* g_table;
extern GtkButton* g_refresh_button;
extern GtkButton* g_stop_button;
extern GtkButton* g_mock_button;

extern bool g_have_gpu;                // a real source was found
extern bool g_tracking;                // tick takes readings
extern PowerRoots g_power_roots;       // where do_track looks for power sources
extern GpuSet g_gpus;                  // every GPU found, and which one is primary
