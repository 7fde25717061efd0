// Watts from a cumulative energy counter and the time read beside it: an
// energy file's microjoules over the monotonic clock, IGCL's joules over its
// telemetry time stamp, the energy meter's picowatt-hours over its own time.
#pragma once

#include <cstdint>

#include "app/power/power_source.hpp"

// Too short an interval for a counter's resolution: keep the baseline.
inline constexpr double kMinEnergyIntervalSeconds = 0.05;

// Watts between two reads of a counter counting joules_per_count; false when
// the counter went backwards, too little time passed or the result is not a
// plausible draw.
bool counter_watts(std::uint64_t before, double before_s, std::uint64_t now, double now_s,
                   double joules_per_count, double& watts);

class CounterRate {
public:
    explicit CounterRate(double joules_per_count) : joules_per_count_(joules_per_count) {}

    // One read of the counter at time now_s (seconds): the first sets the
    // baseline; a counter that went backwards or an implausible draw is an
    // interval refused (Outcome::refused) and a new baseline; too short an
    // interval keeps the baseline and gives no reading.
    Reading take(std::uint64_t count, double now_s);

    // The counter in joules as of the last read; false before the first.
    bool joules(double& j) const;

private:
    void set_baseline(std::uint64_t count, double s);

    double joules_per_count_;
    bool have_base_ = false;
    std::uint64_t base_ = 0;
    double base_s_ = 0;
};
