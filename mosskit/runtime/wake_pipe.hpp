// The service thread's wake-up pipe: a signal handler writes one byte into
// it, and the thread waits for that byte with a timeout.
#pragma once

#include <atomic>
#include <cstdint>

// Opens the pipe: child processes (nvidia-smi) inherit neither end, and a
// write never blocks the handler. False when the system gives none.
bool mk_open_wake_pipe(int fds[2]);

// Blocks until the pipe's read end (-1: none) has data, stop is set, or
// timeout_ms (milliseconds) pass.
void mk_wait_for_wake(int read_fd, int timeout_ms, const std::atomic<std::int32_t>& stop);
