#include "app/event_loop.hpp"

#include "app/app_state.hpp"
#include "app/console.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/sampler_thread.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

// The snapshots queued: printed and shown; true when there were any.
bool apply_snapshots(SamplerThread& sampler) {
    std::vector<Snapshot> snapshots = sampler.take();
    for (const Snapshot& s : snapshots) {
        print_console(s);
        apply_snapshot(g_view, s);
    }
    return !snapshots.empty();
}

}  // namespace

bool drain_events(Atom wm_delete, bool changed) {
    // Events only mark the frame as changed; it is drawn once the queue is
    // empty, so a burst of motion costs one frame, showing its last event.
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

LoopEnd run_event_loop(Atom wm_delete, SamplerThread& sampler) {
    for (;;) {
        if (g_mk_stop) {
            print_stop(sampler);
            return LoopEnd::stopped;
        }
        if (!drain_events(wm_delete, apply_snapshots(sampler))) return LoopEnd::closed;
        // Asleep until an event, a snapshot (the sampler wakes the wait) or a
        // signal; a wake-up that came meanwhile ends the wait at once.
        MKXWaitForInput(g_display, -1);
    }
}
