// The application's state on the window's thread: the window and its
// widgets (set up by main), what the views show of sampling, and where the
// window's requests go.
#pragma once

#include <functional>

#include "app/sampler.hpp"
#include "app/views.hpp"
#include "mosskit/runtime/options.hpp"
#include "x11_win32/mkx.h"

struct SStyle_Manager;
struct GtkLabel;
struct GtkButton;
struct TListView;
struct XGraph;

extern MkOptions g_opts;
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

extern ViewModel g_view;  // every GPU's readings and state as the widgets show them
// Where the buttons and keys send their requests: the sampling thread.
extern std::function<void(Request)> g_ask_sampler;

// Hands a request to sampling; nothing happens without a sampler.
void ask_sampler(Request r);
