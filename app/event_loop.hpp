// The main loop: drain the display's events, redraw after each that changed
// something, and sample after every quiet second.
#pragma once

#include "x11_win32/mkx.h"

// Handles every pending event; false once the window was asked to close.
bool drain_events(Atom wm_delete);

// Runs until the window is asked to close.
void run_event_loop(Atom wm_delete);
