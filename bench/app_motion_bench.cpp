// Time to work off a burst of pointer-motion events through the event loop's
// drain, each of which redraws the whole frame (the crosshair follows).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app_state.hpp"
#include "app/event_loop.hpp"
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

void run(const char* label, const MkTheme* theme, int count, int bursts) {
    BenchApp app(theme);
    if (!app.ok()) {
        std::printf("%-8s no private Xvfb\n", label);
        return;
    }
    app.fill_samples();
    drain_events(app.wm_delete());
    std::vector<double> totals;
    for (int b = 0; b < bursts; ++b) {
        queue_motion(count);
        int queued = XPending(g_display);
        double t = now_ms();
        drain_events(app.wm_delete());
        XSync(g_display, False);
        totals.push_back(now_ms() - t);
        if (b == 0) std::printf("%-8s %d events queued per burst\n", label, queued);
    }
    double total = median(totals);
    std::printf("%-8s burst of %d motion events: median %8.1f ms   %6.3f ms/event   %7.0f events/s\n",
                label, count, total, total / count, total > 0 ? count * 1000.0 / total : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    int bursts = argc > 2 ? std::atoi(argv[2]) : 5;
    run("unthemed", nullptr, count, bursts);
    run("nord", bench_theme("nord"), count, bursts);
    return 0;
}
