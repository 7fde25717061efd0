#include "app/stall_alarm.hpp"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// The alarms by id. A system timer's callback may run after its alarm is
// gone, so it carries an id to look up here, never a pointer.
struct Alarms {
    std::mutex mu;
    std::map<std::uint64_t, std::function<void()>> calls;
    std::uint64_t next = 1;
};
Alarms& alarms() {
    static Alarms* a = new Alarms;  // outlives callbacks still running at exit
    return *a;
}

// Shorter than this the system may take as "now" or as nothing.
constexpr double kShortestSeconds = 1e-6;

}  // namespace

StallAlarm::StallAlarm(std::function<void()> on_stall) {
    Alarms& a = alarms();
    {
        std::lock_guard<std::mutex> lock(a.mu);
        id_ = a.next++;
        a.calls[id_] = std::move(on_stall);
    }
    timer_ = make_timer(id_);
}

StallAlarm::~StallAlarm() {
    if (timer_) free_timer(timer_);
    Alarms& a = alarms();
    std::lock_guard<std::mutex> lock(a.mu);
    a.calls.erase(id_);
}

void StallAlarm::arm(double seconds) {
    if (timer_) set_timer(timer_, std::max(seconds, kShortestSeconds));
}

void StallAlarm::disarm() {
    if (timer_) set_timer(timer_, 0);
}

void StallAlarm::went_off(std::uint64_t id) {
    std::function<void()> call;
    {
        Alarms& a = alarms();
        std::lock_guard<std::mutex> lock(a.mu);
        auto it = a.calls.find(id);
        if (it == a.calls.end()) return;
        call = it->second;
    }
    call();
}
