// Routing of display events to the widgets, in the window's fixed order.
#pragma once

#include "app/marks.hpp"
#include "x11_win32/mkx.h"

enum class EventAction {
    none,    // nothing changed
    redraw,  // a widget took the event: draw the frame
    close,   // the window manager asked the window to close
};

// Hands one event to the widgets; wm_delete is the WM_DELETE_WINDOW atom.
// The widgets it changed join marks.
EventAction dispatch_event(XEvent& event, Atom wm_delete, Marks& marks);
EventAction dispatch_event(XEvent& event, Atom wm_delete);

// What a key press does: Ctrl+Q closes the window; every other key is routed.
// state holds the event's modifier masks.
EventAction key_action(KeySym key, const char* text, unsigned state);

// Keyboard routing of one key symbol: g (the next GPU), F5 (Refresh), Tab and
// Shift+Tab (the focus to the next or previous of the buttons, the graph and
// the list), the focused button, then the focused graph, then the focused
// list; true when something changed.
bool route_key(KeySym key, const char* text, unsigned state = 0);
