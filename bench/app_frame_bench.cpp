// Frame cost: draw_all of the full window (120 samples, crosshair shown),
// and the frames of what a reading and a pointer motion changed (draw_marked),
// unthemed and themed, with the text in the scalable face and in a core font, taking turns with the floor (one XPutImage of a
// whole window's image); the round trips a frame waits for (the benchmark's
// own wait for the screen not counted), the events it sends back (each would
// wake an idle loop), and the card-cache misses and kept-card hits after
// warm-up. Then the frame with a full day of readings (86,400) against the
// one with 120, in rounds that take turns, zoomed out to the whole day and
// in the default view of the newest 120.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/window_setup.hpp"
#include "bench/app_bench_window.hpp"
#include "bench/round_trips.hpp"
#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/card_frame.hpp"
#include "mosskit/runtime/render_mode.hpp"
#include "mosskit/widgets/graph.hpp"

namespace {

constexpr int kWidth = 960;   // pixels
constexpr int kHeight = 680;  // pixels
constexpr const char* kCoreFont = "-misc-fixed-medium-r-normal--13-*";

// A whole window's image for the floor: one XPutImage of it, then a round trip.
XImage* floor_image() {
    int screen = MKXDefaultScreen(g_display);
    char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(kWidth) * kHeight * 4));
    XImage* image = XCreateImage(g_display, MKXDefaultVisual(g_display, screen),
                                 static_cast<unsigned>(MKXDefaultDepth(g_display, screen)), ZPixmap, 0,
                                 data, kWidth, kHeight, 32, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) XPutPixel(image, x, y, static_cast<unsigned long>(x * 7 + y * 3));
    return image;
}

double floor_once(XImage* image) {
    double t = now_ms();
    XPutImage(g_display, g_window, g_gc, image, 0, 0, 0, 0, kWidth, kHeight);
    XSync(g_display, False);
    return now_ms() - t;
}

// Median milliseconds of frames drawn as the loop draws them, each after
// change() marked what it changed, with a round trip; and of the floor,
// taking turns with them, so that both see the same machine.
struct Timed {
    double frame = 0;
    double floor = 0;
    double trips = 0;   // per frame
    double events = 0;  // per frame: what it sends back, each a wake-up of an idle loop
};

Timed time_frames(int frames, XImage* image, const std::function<void()>& frame) {
    long trips = 0;
    int events = 0;
    std::vector<double> times, floors;
    for (int i = 0; i < frames; ++i) {
        double t = now_ms();
        long before = round_trips();
        frame();
        trips += round_trips() - before;
        finish_frame();
        times.push_back(now_ms() - t);
        for (XEvent e; XPending(g_display); ++events) XNextEvent(g_display, &e);
        floors.push_back(floor_once(image));
    }
    return Timed{median(times), median(floors), double(trips) / frames, double(events) / frames};
}

void print(const std::string& label, const Timed& t, int misses, int kept) {
    char per_frame[32] = "none (no server)";
    if (round_trips() >= 0) std::snprintf(per_frame, sizeof per_frame, "%.2f", t.trips);
    std::printf("%-16s frame median %7.3f ms   floor median %7.3f ms   frame/floor %6.2f   "
                "round trips per frame %s   events per frame %.2f   card-cache misses after warm-up %d   "
                "kept cards put %d\n",
                label.c_str(), t.frame, t.floor, t.floor > 0 ? t.frame / t.floor : 0.0, per_frame, t.events,
                misses, kept);
}

XEvent motion_to(int x, int y) {
    XEvent e{};
    e.type = MotionNotify;
    e.xmotion.window = g_window;
    e.xmotion.x = x;
    e.xmotion.y = y;
    return e;
}

// The whole frame; then the frames the running window draws most: a
// reading (the newest of 120 in view, the list following it) and the
// crosshair following the pointer across the plot.
void run(const char* label, const MkTheme* theme, int frames, const char* font = nullptr) {
    BenchApp app(theme, font);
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
    XImage* image = floor_image();
    int misses = xf::cache_misses();
    int kept = xf::finished_hits();
    const Timed whole = time_frames(frames, image, draw_all);
    print(label, whole, xf::cache_misses() - misses, xf::finished_hits() - kept);
    if (font) {
        XDestroyImage(image);
        return;
    }
    // A reading drawn as a whole frame, then as the frame of what it changed.
    int tick = 120;
    misses = xf::cache_misses();
    kept = xf::finished_hits();
    const Timed reading_whole = time_frames(frames, image, [&] {
        fill_history(1, 1, tick++);
        draw_all();
    });
    print(std::string(label) + "-reading-all", reading_whole, xf::cache_misses() - misses,
          xf::finished_hits() - kept);
    misses = xf::cache_misses();
    kept = xf::finished_hits();
    const Timed reading = time_frames(frames, image, [&] { draw_marked(fill_history(1, 1, tick++)); });
    print(std::string(label) + "-reading", reading, xf::cache_misses() - misses, xf::finished_hits() - kept);
    int step = 0;
    misses = xf::cache_misses();
    kept = xf::finished_hits();
    const Timed hover = time_frames(frames, image, [&] {
        Marks marks;
        XEvent e = motion_to(100 + (step * 37) % 800, 100 + (step * 13) % 160);
        ++step;
        dispatch_event(e, app.wm_delete(), marks);
        draw_marked(marks);
    });
    print(std::string(label) + "-hover", hover, xf::cache_misses() - misses, xf::finished_hits() - kept);
    XDestroyImage(image);
}

// Median milliseconds of a frame over readings, the graph zoomed out to all
// of them (whole) or in its default view.
double history_frame_ms(int readings, bool whole, Trace trace, int frames) {
    fill_history(readings, 1, 0, trace);
    if (whole) g_graph->view_count = readings;
    for (int i = 0; i < 3; ++i) draw_all();
    return median_ms_of(frames, draw_all);
}

void run_history(const char* label, const MkTheme* theme, int frames, int rounds) {
    BenchApp app(theme);
    if (!app.ok()) return;
    g_graph->hover = true;
    g_graph->hover_x = 500;
    g_graph->hover_y = 160;
    for (Trace trace : {Trace::workday, Trace::wave}) {
        std::vector<double> short_ms, day_ms, day_live_ms;
        for (int r = 0; r < rounds; ++r) {
            short_ms.push_back(history_frame_ms(120, true, trace, frames));
            day_ms.push_back(history_frame_ms(86400, true, trace, frames));
            day_live_ms.push_back(history_frame_ms(86400, false, trace, frames));
        }
        double a = median(short_ms), b = median(day_ms), c = median(day_live_ms);
        std::printf("%-8s %-8s frame with 120 readings %7.3f ms   86,400 zoomed out %7.3f ms (x%.2f)   "
                    "86,400 newest 120 in view %7.3f ms (x%.2f)\n",
                    label, trace == Trace::wave ? "wave" : "workday", a, b, a > 0 ? b / a : 0.0, c,
                    a > 0 ? c / a : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("draw_all at %dx%d, %d frames each, retained render mode %d\n", kWidth, kHeight,
                frames, xf::render_mode_state());
    run("unthemed", nullptr, frames);
    run("nord", bench_theme("nord"), frames);
    // The same frames with the text in a core X font (a bitmap font drawn by
    // the server; on Windows the layer's Consolas), against the scalable face.
    run("core", nullptr, frames, kCoreFont);
    run("nord-core", bench_theme("nord"), frames, kCoreFont);
    std::printf("a day of readings against 120: medians of %d rounds of %d frames\n", rounds, frames / 10);
    run_history("unthemed", nullptr, frames / 10, rounds);
    run_history("nord", bench_theme("nord"), frames / 10, rounds);
    return 0;
}
