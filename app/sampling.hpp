// Live sampling: finding the power source and taking one reading per idle second.
#pragma once

// Probes the sources and restarts sampling; the Refresh button's callback.
void do_track();

// Takes one reading while sampling is on; does nothing otherwise.
void tick();
