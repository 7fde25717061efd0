/*
 * By default a wait sleeps the full timeout, whatever the reading does.
 */
#include "app/power/power_source.hpp"

#include <chrono>
#include <thread>

void PowerSource::wait_pending(int timeout_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
}
