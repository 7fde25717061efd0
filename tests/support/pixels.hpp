// Reading a drawable's pixels back for tests that check drawing, on either
// display (the X server, or the Windows display layer).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mosskit/runtime/color.hpp"
#include "x11_win32/mkx.h"

namespace mktest {

// A rectangle of a drawable's pixels: 0xRRGGBB on 24-bit visuals, the visual's
// own pixel values on others. Coordinates are the drawable's.
struct Pixels {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> px;  // rows from the top

    bool empty() const { return px.empty(); }
    std::uint32_t at(int px_x, int px_y) const {
        return px[static_cast<std::size_t>(px_y - y) * w + (px_x - x)];
    }
    Srgb rgb(int px_x, int px_y) const {
        const std::uint32_t p = at(px_x, px_y);
        return Srgb{static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff),
                    static_cast<int>(p & 0xff)};
    }
    // Pixels of exactly this value inside [x0, x1) x [y0, y1), clipped to the area.
    int count(std::uint32_t pixel, int x0, int y0, int x1, int y1) const;
    int count(Srgb c, int x0, int y0, int x1, int y1) const { return count(pixel_of(c), x0, y0, x1, y1); }
    int count(Srgb c) const { return count(c, x, y, x + w, y + h); }
    int count_not(Srgb c, int x0, int y0, int x1, int y1) const;
    // Rows of [x0, x1) x [y0, y1) holding at least one pixel of this value.
    int rows_with(std::uint32_t pixel, int x0, int y0, int x1, int y1) const;
    // The pixels of [x0, x1) x [y0, y1), to compare two reads of one place.
    std::vector<std::uint32_t> area(int x0, int y0, int x1, int y1) const;

    static std::uint32_t pixel_of(Srgb c) {
        return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
    }
};

// Empty when the rectangle cannot be read.
Pixels read_pixels(Display* d, Drawable drawable, int x, int y, int w, int h);
// A whole window; empty when it is gone.
Pixels read_window(Display* d, Window window);

// The window once two reads in a row agree (drawing has settled), read until
// timeout seconds pass; the last read then.
Pixels read_settled(Display* d, Window window, double timeout = 5);
// The window read again until done(pixels) holds or timeout seconds pass;
// the last read either way, for the test to check.
Pixels read_until(Display* d, Window window, const std::function<bool(const Pixels&)>& done,
                  double timeout = 5);

}  // namespace mktest
