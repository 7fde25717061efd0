// Round trips to the X server: every reply Xlib waits for goes through its
// internal _XReply, which the Linux benchmarks count by standing in for it.
// The Windows display layer runs in the process and has no round trips.
#pragma once

// Replies waited for since the start; -1 where there is no server.
long round_trips();
