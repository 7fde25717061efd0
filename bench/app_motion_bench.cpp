// Time to work off a burst of queued pointer-motion events through the event
// loop's drain (the crosshair follows the pointer), beside the time of one
// whole frame measured in the same run; and the frames the burst drew.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/frame.hpp"
#include "bench/app_bench_window.hpp"

namespace {

// Queues count motion events for the main window, sweeping across the graph.
void queue_motion(int count) {
    for (int i = 0; i < count; ++i) {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.window = g_window;
        e.xmotion.x = 80 + (i * 7) % 840;
        e.xmotion.y = 90 + (i * 3) % 180;
        XSendEvent(g_display, g_window, False, PointerMotionMask, &e);
    }
    XSync(g_display, False);  // all of them are now in the client's queue
}

// Median of draw_all followed by a round trip, as a burst's frames end.
double frame_ms(int frames) {
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        double t = now_ms();
        draw_all();
        finish_frame();
        times.push_back(now_ms() - t);
    }
    return median(times);
}

void run(const char* label, const MkTheme* theme, int count, int bursts) {
    BenchApp app(theme);
    if (!app.ok()) {
        std::printf("%-8s no display\n", label);
        return;
    }
    app.fill_samples();
    drain_events(app.wm_delete());
    for (int i = 0; i < 5; ++i) draw_all();  // warm caches, as a running window has them
    std::vector<double> totals;
    std::vector<double> frames;
    int queued = 0;
    for (int b = 0; b < bursts; ++b) {
        queue_motion(count);
        queued = XPending(g_display);
        int drawn = frame_count();
        double t = now_ms();
        drain_events(app.wm_delete());
        finish_frame();
        totals.push_back(now_ms() - t);
        frames.push_back(frame_count() - drawn);
    }
    double total = median(totals);
    double frame = frame_ms(50);
    std::printf("%-8s burst of %d motion events (%d queued): median %8.2f ms   frames drawn %3.0f   "
                "one frame %7.3f ms   burst/frame %6.2f\n",
                label, count, queued, total, median(frames), frame, frame > 0 ? total / frame : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    int bursts = argc > 2 ? std::atoi(argv[2]) : 5;
    run("unthemed", nullptr, count, bursts);
    run("nord", bench_theme("nord"), count, bursts);
    return 0;
}
