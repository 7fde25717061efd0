// Frame cost: draw_all of the full window (120 samples, crosshair shown),
// unthemed and themed, beside the floor of one XPutImage of a whole window's
// image measured in the same run; and the card-cache misses after warm-up.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "bench/app_bench_window.hpp"
#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/widgets/graph.hpp"

namespace {

constexpr int kWidth = 960;   // pixels
constexpr int kHeight = 680;  // pixels

// One XPutImage of a whole window-sized image, then a round trip.
double floor_ms(int frames) {
    int screen = MKXDefaultScreen(g_display);
    char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(kWidth) * kHeight * 4));
    XImage* image = XCreateImage(g_display, MKXDefaultVisual(g_display, screen),
                                 static_cast<unsigned>(MKXDefaultDepth(g_display, screen)), ZPixmap, 0,
                                 data, kWidth, kHeight, 32, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) XPutPixel(image, x, y, static_cast<unsigned long>(x * 7 + y * 3));
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        double t = now_ms();
        XPutImage(g_display, g_window, g_gc, image, 0, 0, 0, 0, kWidth, kHeight);
        XSync(g_display, False);
        times.push_back(now_ms() - t);
    }
    XDestroyImage(image);
    return median(times);
}

void run(const char* label, const MkTheme* theme, int frames) {
    BenchApp app(theme);
    if (!app.ok()) {
        std::printf("%-8s no private Xvfb\n", label);
        return;
    }
    app.fill_samples();
    g_graph->hover = true;
    g_graph->hover_x = 500;
    g_graph->hover_y = 160;
    for (int i = 0; i < 20; ++i) draw_all();
    XSync(g_display, False);
    int misses = xf::cache_misses();
    double frame = median_ms_of(frames, draw_all);
    double floor = floor_ms(frames);
    std::printf("%-8s frame median %7.3f ms   floor median %7.3f ms   frame/floor %6.2f   "
                "card-cache misses after warm-up %d\n",
                label, frame, floor, floor > 0 ? frame / floor : 0.0, xf::cache_misses() - misses);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    std::printf("draw_all at %dx%d, %d frames each, retained render mode %d\n", kWidth, kHeight,
                frames, xf::render_mode_state());
    run("unthemed", nullptr, frames);
    run("nord", bench_theme("nord"), frames);
    return 0;
}
