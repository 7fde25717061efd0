// The wait of a run without a display: it sleeps until the sampler or a
// signal wakes it (a pipe on POSIX, an event on Windows).
#pragma once

// Makes the wake-up; before the signal handlers that use it are installed.
// False when the system refuses.
bool headless_wait_open();
// Ends the current or the next wait; safe in a signal handler and from any thread.
void headless_wake();
// Sleeps until headless_wake; a wake-up that came meanwhile ends it at once.
void headless_wait();
