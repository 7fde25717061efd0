#include "app/event_loop.hpp"

#include "app/app_state.hpp"
#include "app/console.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/sampler_thread.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

// The snapshots queued: printed and shown; the widgets they changed.
Marks apply_snapshots(SamplerThread& sampler) {
    Marks marks;
    for (const Snapshot& s : sampler.take()) {
        print_console(s);
        marks |= apply_snapshot(g_view, s);
    }
    return marks;
}

}  // namespace

bool drain_events(Atom wm_delete, Marks marks) {
    // Events only mark what they changed; the frame is drawn once the queue
    // is empty, so a burst of motion costs one frame, showing its last event.
    for (;;) {
        if (!XPending(g_display)) {
            if (!marks.any()) return true;
            draw_marked(marks);
            marks = Marks{};
            continue;  // events that came in while drawing are handled too
        }
        XEvent event;
        XNextEvent(g_display, &event);
        const int frames = frame_count();
        if (dispatch_event(event, wm_delete, marks) == EventAction::close) return false;
        // An exposure that drew the whole window (the first one) showed
        // everything marked before it too.
        if (frame_count() != frames) marks = Marks{};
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
