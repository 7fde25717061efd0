// A child program whose standard output comes back through a pipe, started
// without a shell; standard input and error go to the null device, and the
// child inherits no other descriptor or handle. It runs in a process group
// (POSIX) or job object (Windows) of its own, so that ending it ends whatever
// it started too: a helper left holding the pipe would otherwise outlive it.
#pragma once

#include <string>
#include <vector>

struct SpawnedChild {
    long long pid = -1;   // process id; -1 when none, or once it has been collected
    long long pipe = -1;  // read end: a descriptor, or a HANDLE on Windows
    long long group = -1;     // POSIX process group; -1 when none
    void* process = nullptr;  // Windows process handle
    void* job = nullptr;      // Windows job object holding it and its children
};

// What starting a child gave.
enum class Spawned {
    started,
    missing,  // no such program, or not one that can run
    failed,   // the system could not start it this time (no process, memory)
};

// Starts argv[0]: on Windows only a full path, which is started as it is; on
// POSIX a name without "/" is looked up on PATH.
Spawned spawn_reader(const std::vector<std::string>& argv, SpawnedChild& child);

// Reads what the pipe holds without waiting: bytes read, 0 at the end of the
// output, -1 when nothing is there yet.
long read_available(SpawnedChild& child, char* buf, unsigned long size);

// Blocks until the child may have written more or ended, at most timeout_ms
// (milliseconds).
void wait_for_child(SpawnedChild& child, int timeout_ms);

// True once the child has ended (status: its exit status, -1 when killed);
// never waits. What it started may still run until end_child.
bool child_ended(SpawnedChild& child, int& status);

// Kills the child and everything it started, collects it and closes the pipe.
void end_child(SpawnedChild& child);

// Kills every child still running, and what they started, from any thread;
// for a process about to end: from then on no child is started (spawn_reader
// fails), so one started meanwhile by another thread cannot outlive it.
void kill_running_children();
