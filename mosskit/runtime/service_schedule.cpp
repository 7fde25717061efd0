/*
 * Turns elapsed time into what is due now and a wait; next_s_, the due time of the next row, is
 * the only state that changes between calls.
 */
#include "mosskit/runtime/service_schedule.hpp"

#include <algorithm>

MkServiceSchedule::MkServiceSchedule(bool log, bool screenshot, double interval_s)
    : log_(log), screenshot_(screenshot), interval_s_(std::max(interval_s, kMinIntervalSeconds)) {}

MkServiceStep MkServiceSchedule::step(double elapsed_s) {
    MkServiceStep now;
    now.screenshot = screenshot_ && elapsed_s >= kSettleSeconds;
    if (log_ && elapsed_s >= next_s_) {
        now.sample = true;
        next_s_ += interval_s_;
        // With a 1 s interval and a row due at 3, a call at 5.5 first gives 4, then 6.5.
        if (elapsed_s >= next_s_) next_s_ = elapsed_s + interval_s_;
    }
    double target = log_ ? next_s_ : std::numeric_limits<double>::infinity();
    if (screenshot_) target = std::min(target, kSettleSeconds);
    now.wait_s = std::max(target - elapsed_s, 0.0);
    return now;
}
