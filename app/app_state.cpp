/*
 * Holds the globals that drawing and the event loop share; the widget pointers start null, and
 * frames skip a null widget.
 */
#include "app/app_state.hpp"

MkOptions g_opts;
Display* g_display = nullptr;
Window g_window = 0;
GC g_gc = nullptr;
SStyle_Manager* g_styles = nullptr;
GtkLabel* g_title_label = nullptr;
GtkLabel* g_status_label = nullptr;
GtkLabel* g_summary_label = nullptr;
GtkLabel* g_energy_label = nullptr;
XGraph* g_graph = nullptr;
TListView* g_table = nullptr;
GtkButton* g_refresh_button = nullptr;
GtkButton* g_stop_button = nullptr;
GtkButton* g_mock_button = nullptr;

ViewModel g_view;
std::function<void(Request)> g_ask_sampler;

void ask_sampler(Request r) {
    // Calling an empty std::function would throw, so the request is dropped instead.
    if (g_ask_sampler) g_ask_sampler(r);
}
