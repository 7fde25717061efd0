// The console's side of sampling: the lines a snapshot brings, printed on
// standard output. Apart from the widgets, so a run without a display prints
// the same.
#pragma once

#include "app/snapshot.hpp"

void print_console(const Snapshot& snapshot);
