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

// Full screen leaves a pixel for the border on each side. Otherwise the
// options' size, at least the layout's minimum, each side falling back on its
// own to 960 x 680 made smaller to fit the screen; placed 20 pixels in from
// the screen's corner, or nearer it where that keeps the window on the screen.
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

// Moves every widget to its place in a window of width x height pixels (the
// list's last column takes the rest of its width); true when one moved.
bool lay_out_widgets(int width, int height);

// Widens or narrows the list's last column to end at the list's right edge.
void fit_last_column(TListView& table);

// The styles' font: scalable and anti-aliased (fonts-dejavu-core on Debian).
inline constexpr const char* kStyleFont = "DejaVu Sans Mono:pixelsize=13";

// Registers "default" and "dark" with the font and makes "default" current.
void register_styles(SStyle_Manager& styles, const MkTheme* theme, const char* font = kStyleFont);
