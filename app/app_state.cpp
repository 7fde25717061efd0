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
GtkLabel* g_energy_label = nullptr;
XGraph* g_graph = nullptr;
TListView* g_table = nullptr;
GtkButton* g_refresh_button = nullptr;
GtkButton* g_stop_button = nullptr;
GtkButton* g_mock_button = nullptr;

bool g_have_gpu = false;
bool g_tracking = false;
PowerRoots g_power_roots;
GpuSet g_gpus;
