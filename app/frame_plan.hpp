// Where a partial frame draws: the rectangles that changed, and the
// widgets whose drawing reaches into them. Pure, for the frame and the
// tests.
#pragma once

#include <vector>

#include "app/marks.hpp"
#include "x11_win32/mkx.h"

// One widget as the last frame drew it.
struct WidgetPlace {
    XRectangle box{};                // its rectangle, both edges included
    std::vector<XRectangle> reach;   // where its cards put pixels beyond it (shadows)
    bool opaque = false;             // its drawing begins by filling [x0, x1) x [y0, y1)
    XRectangle fill{};               // that filled rectangle
};

// The boxes of the marked widgets.
std::vector<XRectangle> marked_boxes(const Marks& marks, const std::vector<WidgetPlace>& places);

// The changed rectangles inside a window of width x height pixels, those
// that meet merged into one, so that none of them overlap.
std::vector<XRectangle> damage_of(const std::vector<XRectangle>& changed, int width, int height);

// For each widget, in drawing order: whether its drawing reaches into the
// damage at a pixel that no later opaque widget covers again.
std::vector<bool> widgets_to_draw(const std::vector<XRectangle>& damage, const std::vector<WidgetPlace>& places);

// The parts of rects that none of covers takes in.
std::vector<XRectangle> uncovered(const std::vector<XRectangle>& rects, const std::vector<XRectangle>& covers);
