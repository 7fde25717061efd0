// Where each widget of the main window sits, computed from the window's size:
// set-up, the relayout after a resize, frame drawing and the tests all take
// the rectangles from here.
#pragma once

struct WidgetRect {
    int x = 0;  // pixels, window coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const WidgetRect&, const WidgetRect&) = default;
};

struct WindowLayout {
    WidgetRect title;
    WidgetRect status;
    WidgetRect graph;
    WidgetRect table;
    WidgetRect refresh;
    WidgetRect stop;
    WidgetRect mock;
    WidgetRect summary;
    WidgetRect energy;  // the room under the summary
};

// The smallest window the layout is made for; the window manager is asked
// not to let the window shrink below it.
inline constexpr int kMinWindowWidth = 640;   // pixels
inline constexpr int kMinWindowHeight = 480;  // pixels

// Every widget's rectangle in a window of width x height pixels. The labels
// and buttons keep their heights; the graph and the list share the height
// that grows (the graph the larger part), every wide widget the width. A
// window below the minimum is laid out as one of the minimum size.
WindowLayout window_layout(int width, int height);
