// The graph's time axis: ticks at round steps chosen from the visible span,
// and the way a time reads (seconds, m:ss or h:mm). Pure functions.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TimeTick {
    double seconds = 0;  // the tick's time
    std::string label;
};

// The round steps ticks may take, in seconds: 1, 2, 5, 10, 15, 30 s,
// 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h.
const std::vector<double>& time_steps();

// A time as the axis shows it for ticks of step seconds apart, with last the
// largest time shown: "45s" while everything is under a minute, "m:ss" under
// an hour, then "h:mm" ("h:mm:ss" for steps of seconds). A time before 0
// reads as 0.
std::string time_text(double seconds, double step, double last);

// The crosshair's reading of a time: "m:ss", or "h:mm:ss" from an hour on.
std::string clock_text(double seconds);

// Ticks for the times from..to shown across plot_width pixels: the smallest
// round step whose labels, measured by width (pixels), never come closer
// than gap pixels; none when no step fits.
std::vector<TimeTick> time_ticks(double from, double to, int plot_width,
                                 const std::function<int(const std::string&)>& width, int gap = 12);
