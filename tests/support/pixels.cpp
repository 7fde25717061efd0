/*
 * Copies a drawable's pixels into a Pixels value and answers questions about them. Reads go
 * through read_pixels; read_window supplies a window's size, and read_until and read_settled
 * repeat read_window until their condition or deadline is met. The counting methods take the
 * drawable's coordinates and clip them to the area that was read.
 */
#include "tests/support/pixels.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace mktest {

int Pixels::count(std::uint32_t pixel, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int py = std::max(y0, y); py < std::min(y1, y + h); ++py)
        for (int px_x = std::max(x0, x); px_x < std::min(x1, x + w); ++px_x) n += at(px_x, py) == pixel;
    return n;
}

int Pixels::count_not(Srgb c, int x0, int y0, int x1, int y1) const {
    // The max with 0 stops a rectangle outside the area from giving a negative side: x0 = 0, x1 =
    // 5 against x = 10 gives 5 - 10 = -5, taken as 0.
    const int all = std::max(std::min(x1, x + w) - std::max(x0, x), 0) *
                    std::max(std::min(y1, y + h) - std::max(y0, y), 0);
    return all - count(c, x0, y0, x1, y1);
}

int Pixels::rows_with(std::uint32_t pixel, int x0, int y0, int x1, int y1) const {
    int n = 0;
    // Counts each row as a rectangle one pixel high; rows outside the area add 0 through count's
    // clipping.
    for (int py = y0; py < y1; ++py) n += count(pixel, x0, py, x1, py + 1) > 0;
    return n;
}

std::vector<std::uint32_t> Pixels::area(int x0, int y0, int x1, int y1) const {
    std::vector<std::uint32_t> out;
    for (int py = std::max(y0, y); py < std::min(y1, y + h); ++py)
        for (int px_x = std::max(x0, x); px_x < std::min(x1, x + w); ++px_x) out.push_back(at(px_x, py));
    return out;
}

Pixels read_pixels(Display* d, Drawable drawable, int x, int y, int w, int h) {
    // Waits until the requests already sent have been carried out, so the image shows them.
    XSync(d, False);
    Pixels p{x, y, w, h, {}};
    XImage* im = MKXTryGetImage(d, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!im) return p;
    // A 24-bit visual's pixel may carry padding above its colour bits.
    const std::uint32_t mask = im->depth == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
    p.px.reserve(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) p.px.push_back(static_cast<std::uint32_t>(XGetPixel(im, i, j)) & mask);
    XDestroyImage(im);
    return p;
}

Pixels read_window(Display* d, Window window) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, window, &attrs)) return Pixels{};
    return read_pixels(d, window, 0, 0, attrs.width, attrs.height);
}

Pixels read_until(Display* d, Window window, const std::function<bool(const Pixels&)>& done,
                  double timeout) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        Pixels p = read_window(d, window);
        // done is asked before the clock, so even a timeout of 0 tests one read.
        if (done(p) || std::chrono::steady_clock::now() >= end) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

Pixels read_settled(Display* d, Window window, double timeout) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    Pixels previous = read_window(d, window);
    for (;;) {
        // Apart by more than a frame, so a redraw under way shows as a change.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        Pixels p = read_window(d, window);
        // Two empty reads do not count as agreement, so an unreadable window is tried again until
        // the deadline.
        if ((!p.empty() && p.px == previous.px) || std::chrono::steady_clock::now() >= end) return p;
        previous = std::move(p);
    }
}

}  // namespace mktest
