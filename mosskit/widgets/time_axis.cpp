/*
 * Picks round tick times for a span of seconds and words them as labels. time_ticks tries the
 * steps of time_steps in turn, has time_text label each candidate tick, and returns the first set
 * whose labels fit their spacing.
 */
#include "mosskit/widgets/time_axis.hpp"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;

std::string two_fields(long long major, long long minor) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", major, minor);
    return text;
}

}  // namespace

const std::vector<double>& time_steps() {
    // Ascending order matters: time_ticks stops at the first step that fits, so a larger one
    // placed earlier would thin out the ticks.
    static const std::vector<double> steps = {
        1, 2, 5, 10, 15, 30,                                           // seconds
        kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
        kHour, 2 * kHour, 3 * kHour, 6 * kHour, 12 * kHour};
    return steps;
}

std::string time_text(double seconds, double step, double last) {
    auto s = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    if (last < kMinute) return std::to_string(s) + "s";
    if (last < kHour) return two_fields(s / 60, s % 60);
    // Past an hour, steps of seconds need the seconds too.
    if (step < kMinute) return clock_text(seconds);
    // 5400 s reads 1:30, from 5400 / 3600 = 1 and 90 % 60 = 30.
    return two_fields(s / 3600, s / 60 % 60);
}

std::string clock_text(double seconds) {
    auto s = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    if (s < 3600) return two_fields(s / 60, s % 60);
    char text[40];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::vector<TimeTick> time_ticks(double from, double to, int plot_width,
                                 const std::function<int(const std::string&)>& width, int gap) {
    // NaN fails to > from, so the negated test rejects it along with empty and reversed spans.
    if (!(to > from) || plot_width <= 0 || !std::isfinite(from) || !std::isfinite(to)) return {};
    const double per_pixel = (to - from) / plot_width;  // seconds
    for (double step : time_steps()) {
        // A step narrower than a label can never fit; skip it without measuring.
        if (step / per_pixel < 2 * gap) continue;
        // The step fits when its widest label does: one label too wide ends it.
        std::vector<TimeTick> ticks;
        bool fits = true;
        // Starts at the first multiple of step not before from: 7 with step 5 gives 10.
        for (double t = std::ceil(from / step) * step; fits && t <= to + 1e-9; t += step) {
            ticks.push_back(TimeTick{t, time_text(t, step, to)});
            // With 600 s over 300 pixels, a 60 s step spans 30 pixels, leaving labels 18 at gap
            // 12.
            fits = step / per_pixel >= width(ticks.back().label) + gap;
        }
        if (fits) return ticks;
    }
    return {};
}
