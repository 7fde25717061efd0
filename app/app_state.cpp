#include "app/app_state.hpp"

MkOptions g_opts;
const MkTheme* g_theme = nullptr;
Display* g_display = nullptr;
Window g_window = 0;
GC g_gc = nullptr;
SStyle_Manager* g_styles = nullptr;
GtkLabel* g_title_label = nullptr;
GtkLabel* g_status_label = nullptr;
GtkLabel* g_summary_label = nullptr;
XGraph* g_graph = nullptr;
TListView* g_table = nullptr;
GtkButton* g_refresh_button = nullptr;
GtkButton* g_stop_button = nullptr;
GtkButton* g_mock_button = nullptr;

std::vector<Sample> g_samples;
double g_w_mn = 0;
double g_w_mx = 0;
double g_w_last = 0;
double g_mx = 1.0;
bool g_have_gpu = false;
bool g_tracking = false;
PowerRoots g_power_roots;
PowerState g_power;
