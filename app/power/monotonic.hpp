// The monotonic clock in seconds: readings and energy are timed by it, so a
// change of the wall clock cannot bend them.
#pragma once

#include <chrono>

inline double monotonic_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
