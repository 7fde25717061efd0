// A one-shot alarm for a call that may not come back: armed before the call
// and disarmed after it, it wakes nothing unless it goes off, and then
// on_stall runs on a thread of the system's timers.
#pragma once

#include <cstdint>
#include <functional>

class StallAlarm {
public:
    explicit StallAlarm(std::function<void()> on_stall);
    // No on_stall starts after this; one already started runs to its end.
    ~StallAlarm();
    StallAlarm(const StallAlarm&) = delete;
    StallAlarm& operator=(const StallAlarm&) = delete;

    // False when the system gave no timer: the alarm never goes off.
    bool ok() const { return timer_ != nullptr; }
    // Goes off once, seconds from now, unless disarmed or armed again first.
    void arm(double seconds);
    void disarm();

    // Called on the timers' thread: runs the on_stall of alarm id, if that
    // alarm is still there.
    static void went_off(std::uint64_t id);

private:
    struct Timer;  // the system's, in the platform file
    static Timer* make_timer(std::uint64_t id);
    static void free_timer(Timer* timer);
    // seconds <= 0 disarms.
    static void set_timer(Timer* timer, double seconds);

    std::uint64_t id_ = 0;
    Timer* timer_ = nullptr;
};
