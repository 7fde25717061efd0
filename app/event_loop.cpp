#include "app/event_loop.hpp"

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/sampling.hpp"

namespace {

constexpr int kIdleWaitMs = 1000;  // milliseconds without input before a sample
constexpr int kPendingPollMs = 10;  // milliseconds between looks at a running probe or reading

}  // namespace

bool drain_events(Atom wm_delete) {
    // Events only mark the frame as changed; it is drawn once the queue is
    // empty, so a burst of motion costs one frame, showing its last event.
    bool changed = false;
    for (;;) {
        if (!XPending(g_display)) {
            if (!changed) return true;
            draw_all();
            changed = false;
            continue;  // events that came in while drawing are handled too
        }
        XEvent event;
        XNextEvent(g_display, &event);
        EventAction action = dispatch_event(event, wm_delete);
        if (action == EventAction::close) return false;
        changed = changed || action == EventAction::redraw;
    }
}

void run_event_loop(Atom wm_delete) {
    while (drain_events(wm_delete)) {
        if (power_work_pending()) {
            // A child (nvidia-smi) is answering: look at it in short slices,
            // so exposures, clicks and the close are served meanwhile.
            MKXWaitForInput(g_display, kPendingPollMs);
            poll_power_work();
        } else if (MKXWaitForInput(g_display, kIdleWaitMs) == 0) {
            // Only a whole quiet second takes a sample; input in between restarts the wait.
            tick();
        }
    }
}
