// A child program whose standard output comes back through a pipe, started
// without a shell; standard input and error go to the null device, and the
// child inherits no other descriptor or handle.
#pragma once

#include <string>
#include <vector>

struct SpawnedChild {
    long long pid = -1;   // process id; -1 when none
    long long pipe = -1;  // read end: a descriptor, or a HANDLE on Windows
    void* process = nullptr;  // Windows process handle
};

// Starts argv[0], looked up on PATH; false when it cannot be started.
bool spawn_reader(const std::vector<std::string>& argv, SpawnedChild& child);

// Reads what the pipe holds without waiting: bytes read, 0 at the end of the
// output, -1 when nothing is there yet.
long read_available(SpawnedChild& child, char* buf, unsigned long size);

// Blocks until the child may have written more or ended, at most timeout_ms
// (milliseconds).
void wait_for_child(SpawnedChild& child, int timeout_ms);

// True once the child has ended (status: its exit status, -1 when killed);
// never waits.
bool child_ended(SpawnedChild& child, int& status);

// Kills a child that still runs, collects it and closes the pipe.
void end_child(SpawnedChild& child);

// Kills every child still running, from any thread; for a process about to end.
void kill_running_children();
