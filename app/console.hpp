// The console's side of sampling: the lines a snapshot brings, printed on
// standard output. Apart from the widgets, so a run without a display prints
// the same.
#pragma once

#include "app/snapshot.hpp"

class SamplerThread;

void print_console(const Snapshot& snapshot);

// Ends sampling as Stop does and prints its last lines (the summary and the
// energy line): how a signal ends a run, with a window or without.
void print_stop(SamplerThread& sampler);
