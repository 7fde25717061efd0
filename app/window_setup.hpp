// Creating the main window, the two styles and the nine widgets.
#pragma once

#include "mosskit/runtime/options.hpp"
#include "x11_win32/mkx.h"

struct SStyle_Manager;
struct TListView;
struct XGraph;

struct WindowGeometry {
    int x = 0;  // pixels
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// Full screen leaves a pixel for the border on each side; otherwise the
// options' size, each side falling back to 960 x 680 on its own.
WindowGeometry main_window_geometry(const MkOptions& opts, int display_width, int display_height);

// The theme's background, else (or when it cannot be allocated) white.
unsigned long window_background(Display* display, int screen, const MkTheme* theme);

// Creates g_window (not yet mapped).
void create_main_window();

// Title, input mask, the close protocol and mapping of g_window; then the
// styles (in styles, which g_styles points at from here on) and the nine
// widgets. Returns the WM_DELETE_WINDOW atom.
Atom show_main_window(SStyle_Manager& styles);

// The graph and the list as the window shows them: the theme's colours, the
// live default view of the newest readings and their labels, the list's
// columns with nothing selected.
void set_up_graph(XGraph& graph, const MkTheme* theme);
void set_up_table(TListView& table, const MkTheme* theme);

// Registers "default" and "dark" and makes "default" current.
void register_styles(SStyle_Manager& styles, const MkTheme* theme);
