// Live sampling: finding every GPU and taking one reading of each per idle second.
#pragma once

#include <string>

class PowerSource;

// Probes the sources and restarts sampling; the Refresh button's callback.
// A probe that runs a child (nvidia-smi) finishes in poll_power_work.
void do_track();

// "voltrace: source: <name>", the status and console line of a source.
std::string source_line(const PowerSource& source);

// Makes the next GPU primary (the key g): the status and console name its
// source, the list and the summary show its readings. False with one GPU.
bool select_next_gpu();

// Takes one reading of every GPU while sampling is on, or checks a GPU that discovery
// found asleep; does nothing otherwise.
void tick();

// True while a probe or a reading runs in a child; the event loop then calls
// poll_power_work in short slices and keeps answering the window meanwhile.
bool power_work_pending();

// Finishes a pending probe or reading whose result is in; never blocks.
void poll_power_work();

// Abandons a pending probe or reading (its child is killed) and any wait for
// a sleeping GPU; the source itself stays for the summary.
void cancel_power_work();

// Releases every source: children ended, NVML shut down and unloaded.
void release_power_sources();
