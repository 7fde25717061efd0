// When the service thread writes a log row and takes the screenshot: the
// whole timetable as a value stepped by the seconds since the thread began,
// so that tests step it without waiting.
#pragma once

#include <limits>

// What is due at a moment of the run, and how long the thread may wait after.
struct MkServiceStep {
    bool screenshot = false;  // taken before a row due at the same time
    bool sample = false;      // one log row
    double wait_s = std::numeric_limits<double>::infinity();  // until the next thing is due
};

class MkServiceSchedule {
public:
    // interval_s: seconds between rows when logging (at least 1 ms is kept).
    MkServiceSchedule(bool log, bool screenshot, double interval_s);
    // At elapsed_s seconds since the thread began (never decreasing): the
    // first row comes at once, the screenshot once the window settled (2 s),
    // a row each interval after the first; after a stall one row is written
    // and the pace goes on from it, with no burst of the rows missed.
    MkServiceStep step(double elapsed_s);

    static constexpr double kSettleSeconds = 2.0;  // from thread start to the screenshot
    // The shortest time between two rows: shorter intervals cannot be met,
    // and added to a large elapsed time they would vanish into a busy loop.
    static constexpr double kMinIntervalSeconds = 0.001;

private:
    bool log_;
    bool screenshot_;
    double interval_s_;
    double next_s_ = 0;  // when the next row is due
};
