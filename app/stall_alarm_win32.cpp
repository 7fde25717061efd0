// A thread-pool timer: until it goes off no thread waits for it.
#include <windows.h>

#include <cstdint>

#include "app/stall_alarm.hpp"

struct StallAlarm::Timer {
    PTP_TIMER timer;
};

namespace {
void CALLBACK expired(PTP_CALLBACK_INSTANCE, void* context, PTP_TIMER) {
    StallAlarm::went_off(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context)));
}
}  // namespace

StallAlarm::Timer* StallAlarm::make_timer(std::uint64_t id) {
    PTP_TIMER t = CreateThreadpoolTimer(expired, reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)), nullptr);
    if (!t) return nullptr;
    return new Timer{t};
}

void StallAlarm::free_timer(Timer* timer) {
    // Released once a callback in flight ends; none starts after this.
    SetThreadpoolTimer(timer->timer, nullptr, 0, 0);
    CloseThreadpoolTimer(timer->timer);
    delete timer;
}

void StallAlarm::set_timer(Timer* timer, double seconds) {
    if (seconds <= 0) {
        SetThreadpoolTimer(timer->timer, nullptr, 0, 0);
        return;
    }
    // Relative due times are negative, in 100 ns units.
    auto ticks = static_cast<LONGLONG>(seconds * 1e7);
    ULARGE_INTEGER due;
    due.QuadPart = static_cast<ULONGLONG>(-ticks);
    FILETIME ft;
    ft.dwLowDateTime = due.LowPart;
    ft.dwHighDateTime = due.HighPart;
    SetThreadpoolTimer(timer->timer, &ft, 0, 0);
}
