// The main loop: drain the display's events and the sampler's snapshots,
// draw one frame when something changed, and sleep until either comes.
#pragma once

#include "app/marks.hpp"
#include "x11_win32/mkx.h"

class SamplerThread;

// Handles every pending event, then draws what they (and the caller, with
// marks) changed; false once the window was asked to close.
bool drain_events(Atom wm_delete, Marks marks = {});

enum class LoopEnd {
    closed,   // the window was asked to close
    stopped,  // a signal (or a lost standard output) ended the run
};

// Runs until the window is asked to close or the run is told to stop; a stop
// ends sampling as Stop does, its lines printed.
LoopEnd run_event_loop(Atom wm_delete, SamplerThread& sampler);
