// The main loop: drain the display's events, draw one frame when the queue
// is empty and something changed, and sample after every quiet second.
#pragma once

#include "x11_win32/mkx.h"

// Handles every pending event, then draws the frame if one of them changed
// something; false once the window was asked to close.
bool drain_events(Atom wm_delete);

// Runs until the window is asked to close.
void run_event_loop(Atom wm_delete);
