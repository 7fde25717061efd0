// The event queue as the application sees it. Every call first pumps the
// calling thread's messages so that everything waiting has been translated.
#include "x11_win32/internal.hpp"

#include <algorithm>

namespace {

// The mask bit that selects an event type in XCheckMaskEvent; 0 = never matches.
long mask_for_type(int type) {
    switch (type) {
    case KeyPress: return KeyPressMask;
    case KeyRelease: return KeyReleaseMask;
    case ButtonPress: return ButtonPressMask;
    case ButtonRelease: return ButtonReleaseMask;
    case MotionNotify: return PointerMotionMask;
    case Expose: return ExposureMask;
    case ConfigureNotify: return StructureNotifyMask;
    default: return 0;
    }
}

// Removes the first queued event that matches into *out.
template <class Match>
Bool take_first(XEvent* out, Match match) {
    Lock lock(layer().mu);
    pump_messages();
    if (!layer().display) return False;
    auto& queue = layer().display->events;
    auto it = std::find_if(queue.begin(), queue.end(), match);
    if (it == queue.end()) return False;
    if (out) *out = *it;
    queue.erase(it);
    return True;
}

// Pumping asks the window system for messages, which costs more than
// handling a queued event; so a queue that still holds events is answered
// as it is. The messages still waiting are newer than every queued event,
// and the first call that finds the queue empty translates them all.
void pump_if_empty() {
    if (!layer().display || layer().display->events.empty()) pump_messages();
}

} // namespace

int XPending(Display*) {
    Lock lock(layer().mu);
    pump_if_empty();
    return layer().display ? static_cast<int>(layer().display->events.size()) : 0;
}

int XNextEvent(Display*, XEvent* event_return) {
    for (;;) {
        {
            Lock lock(layer().mu);
            pump_if_empty();
            if (layer().display && !layer().display->events.empty()) {
                if (event_return) *event_return = layer().display->events.front();
                layer().display->events.pop_front();
                return 0;
            }
        }
        // Unlocked, so other threads can use the display while this one idles.
        WaitMessage();
    }
}

int XPeekEvent(Display* display, XEvent* event_return) {
    XEvent event;
    XNextEvent(display, &event);
    Lock lock(layer().mu);
    if (layer().display) layer().display->events.push_front(event);
    if (event_return) *event_return = event;
    return 0;
}

Bool XCheckTypedEvent(Display*, int event_type, XEvent* event_return) {
    return take_first(event_return, [event_type](const XEvent& e) { return e.type == event_type; });
}

Bool XCheckMaskEvent(Display*, long event_mask, XEvent* event_return) {
    return take_first(event_return, [event_mask](const XEvent& e) { return (mask_for_type(e.type) & event_mask) != 0; });
}

int XWindowEvent(Display*, Window w, long event_mask, XEvent* event_return) {
    auto match = [w, event_mask](const XEvent& e) {
        return e.xany.window == w && (mask_for_type(e.type) & event_mask) != 0;
    };
    // Unlocked while waiting, as XNextEvent.
    while (!take_first(event_return, match)) WaitMessage();
    return 0;
}

int XSync(Display* display, Bool discard) {
    {
        Lock lock(layer().mu);
        pump_messages();
        if (discard && layer().display) layer().display->events.clear();
    }
    return XFlush(display);
}

// The sender is the only client, so the event lands in this process's queue
// when the window selected one of the mask's events, or for a mask of 0
// (which a server delivers to the window's creator).
Status XSendEvent(Display*, Window w, Bool /*propagate*/, long event_mask, XEvent* event_send) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(w);
    if (!layer().display || !d || !event_send) return 0;
    if (event_mask == 0 || (static_cast<long>(d->event_mask) & event_mask) != 0) {
        XEvent event = *event_send;
        enqueue(event);
        layer().display->events.back().xany.send_event = True;
    }
    return 1;
}

namespace {

// The wake-up: an auto-reset event, made on first use by whichever thread
// comes first.
HANDLE wake_event() {
    static HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

}  // namespace

void MKXWakeUp(Display*) { SetEvent(wake_event()); }

int MKXWaitForInput(Display*, int timeout_ms) {
    // Only events end the wait early: a message that becomes none (pointer
    // motion over the title bar, a timer) does not, as X traffic the client
    // never receives would not on Linux.
    const bool forever = timeout_ms < 0;
    const DWORD total = static_cast<DWORD>(std::max(timeout_ms, 0));  // milliseconds
    const DWORD start = GetTickCount();
    HANDLE wake = wake_event();
    for (;;) {
        {
            Lock lock(layer().mu);
            pump_messages();
            if (layer().display && !layer().display->events.empty()) return 1;
        }
        const DWORD spent = GetTickCount() - start;
        if (!forever && spent >= total) return 0;
        DWORD r = MsgWaitForMultipleObjects(wake ? 1 : 0, wake ? &wake : nullptr, FALSE,
                                            forever ? INFINITE : total - spent, QS_ALLINPUT);
        if (r == WAIT_FAILED) return -1;
        if (wake && r == WAIT_OBJECT_0) return 1;
    }
}
