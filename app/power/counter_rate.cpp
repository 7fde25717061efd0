#include "app/power/counter_rate.hpp"

#include "app/power/numbers.hpp"

bool counter_watts(std::uint64_t before, double before_s, std::uint64_t now, double now_s,
                   double joules_per_count, double& watts) {
    double seconds = now_s - before_s;
    if (now < before || !(seconds >= kMinEnergyIntervalSeconds)) return false;
    // The difference is taken in whole counts: a counter far from zero keeps
    // its resolution.
    double w = static_cast<double>(now - before) * joules_per_count / seconds;
    if (!(w <= kMaxWatts)) return false;
    watts = w;
    return true;
}

Reading CounterRate::take(std::uint64_t count, double now_s) {
    if (!have_base_) {
        set_baseline(count, now_s);
        return Reading{Outcome::baseline};
    }
    // A clock that went back (a reset) takes a new baseline below.
    if (now_s >= base_s_ && now_s - base_s_ < kMinEnergyIntervalSeconds && count >= base_)
        return Reading{Outcome::baseline};
    double watts = 0;
    bool ok = counter_watts(base_, base_s_, count, now_s, joules_per_count_, watts);
    set_baseline(count, now_s);
    return ok ? Reading{Outcome::reading, watts} : Reading{Outcome::refused};
}

bool CounterRate::joules(double& j) const {
    if (!have_base_) return false;
    j = static_cast<double>(base_) * joules_per_count_;
    return true;
}

void CounterRate::set_baseline(std::uint64_t count, double s) {
    base_ = count;
    base_s_ = s;
    have_base_ = true;
}
