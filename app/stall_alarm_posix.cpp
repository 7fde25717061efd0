// A POSIX timer whose expiry starts a thread (SIGEV_THREAD): until it goes
// off no thread waits for it.
#include <csignal>
#include <cstdint>
#include <ctime>

#include "app/stall_alarm.hpp"

// Carries an alarm's id through the system timer to went_off, which looks it up, so an expiry
// thread running after free_timer touches no freed memory.
struct StallAlarm::Timer {
    timer_t id;
};

namespace {
void expired(union sigval v) { StallAlarm::went_off(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(v.sival_ptr))); }
}  // namespace

StallAlarm::Timer* StallAlarm::make_timer(std::uint64_t id) {
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD;
    ev.sigev_notify_function = expired;
    ev.sigev_value.sival_ptr = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    timer_t t;
    if (timer_create(CLOCK_MONOTONIC, &ev, &t) != 0) return nullptr;
    return new Timer{t};
}

void StallAlarm::free_timer(Timer* timer) {
    timer_delete(timer->id);
    delete timer;
}

void StallAlarm::set_timer(Timer* timer, double seconds) {
    // Left zero, it_value disarms the timer, and the zero it_interval makes it fire once.
    itimerspec when{};
    if (seconds > 0) {
        auto whole = static_cast<time_t>(seconds);
        when.it_value.tv_sec = whole;
        // The fraction alone stays below the 1e9 that timer_settime rejects: 2.25 s becomes 2 s
        // and 250000000 ns.
        when.it_value.tv_nsec = static_cast<long>((seconds - static_cast<double>(whole)) * 1e9);
    }
    timer_settime(timer->id, 0, &when, nullptr);
}
