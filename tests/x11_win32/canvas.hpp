// Pixel access for drawing tests: a black pixmap to draw into, read back from
// its back buffer after GDI has finished.
#pragma once

#include "tests/x11_win32/layer_fixture.hpp"

#include <algorithm>
#include <climits>
#include <functional>

// The bounding box and number of pixels that pass a test.
struct PixelBox {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
    int width() const { return count ? right - left + 1 : 0; }
    int height() const { return count ? bottom - top + 1 : 0; }
};

class CanvasTest : public LayerTest {
protected:
    // A pixmap of width x height, black, and the default context set to draw white.
    Pixmap make_canvas(int width, int height) {
        Pixmap p = XCreatePixmap(display, 1, width, height, 32);
        EXPECT_NE(p, 0u);
        gc = MKXDefaultGC(display, 0);
        XSetForeground(display, gc, 0xFFFFFF);
        return p;
    }
    static DrawableImpl& record(Drawable d) { return *find_drawable(d); }
    static uint32_t px(Drawable d, int x, int y) {
        GdiFlush();
        const DrawableImpl& r = record(d);
        return r.pixels[static_cast<size_t>(y) * r.width + x] & 0xFFFFFF;
    }
    static void fill(Drawable d, uint32_t pixel) { fill_pixels(record(d), pixel); }
    static PixelBox box_where(Drawable d, const std::function<bool(uint32_t)>& test) {
        GdiFlush();
        const DrawableImpl& r = record(d);
        PixelBox b;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                if (test(r.pixels[static_cast<size_t>(y) * r.width + x] & 0xFFFFFF)) {
                    ++b.count;
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
    static PixelBox box_of(Drawable d, uint32_t pixel) {
        return box_where(d, [pixel](uint32_t p) { return p == pixel; });
    }

    GC gc = nullptr;
};
