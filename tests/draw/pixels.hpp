// Reading a drawable's pixels back for drawing tests.
#pragma once

#include <cstddef>
#include <vector>

#include "x11_win32/mkx.h"

namespace drawtest {

// Pixels of a drawable area, as the display returns them (XGetPixel values).
struct Pixels {
    int w = 0;
    int h = 0;
    std::vector<unsigned long> px;
    unsigned long at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// Empty when the area cannot be read.
inline Pixels read_pixels(Display* d, Drawable drawable, int x, int y, int w, int h) {
    XSync(d, False);
    Pixels p;
    XImage* im = XGetImage(d, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                           AllPlanes, ZPixmap);
    if (!im) return p;
    p.w = w;
    p.h = h;
    p.px.resize(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) p.px[static_cast<std::size_t>(j) * w + i] = XGetPixel(im, i, j);
    XDestroyImage(im);
    return p;
}

}  // namespace drawtest
