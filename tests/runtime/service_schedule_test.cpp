// The service thread's timetable, stepped by hand: the first row at once,
// one row per interval, the screenshot after the settle and before a row due
// with it, one row and no burst after a stall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mosskit/runtime/service_schedule.hpp"

namespace {

// One call of step(): the elapsed time passed in, then what must be due and how long the wait
// after it must be.
struct Moment {
    double elapsed_s;
    bool screenshot, sample;
    double wait_s;  // infinity: nothing left to wait for
};

struct Case {
    std::string name;
    bool log, screenshot;
    double interval_s;
    std::vector<Moment> moments;
};

constexpr double kNever = INFINITY;

}  // namespace

TEST(ServiceSchedule, RowsAndTheScreenshotComeWhenDue) {
    // A row late by less than an interval keeps the timetable: with 1 s, the row due at 1.0 comes
    // at 1.25 and the wait is 0.75, up to 2.0. After a longer stall the timetable starts again
    // from the late row: with 0.5 s, the row at 3.2 puts the next at 3.7, so the step at 3.3 waits
    // 0.4.
    const Case cases[] = {
        {"rows every 0.5 s", true, false, 0.5,
         {{0, false, true, 0.5}, {0.2, false, false, 0.3}, {0.5, false, true, 0.5}, {1.0, false, true, 0.5}}},
        {"a thread woken late writes the row and keeps the pace", true, false, 1.0,
         {{0, false, true, 1.0}, {1.25, false, true, 0.75}, {2.0, false, true, 1.0}}},
        {"a stall of four intervals gives one row, then the regular pace", true, false, 0.5,
         {{0, false, true, 0.5}, {0.5, false, true, 0.5}, {3.2, false, true, 0.5}, {3.3, false, false, 0.4},
          {3.7, false, true, 0.5}}},
        {"the screenshot alone waits for the settle", false, true, 5,
         {{0, false, false, 2.0}, {1.5, false, false, 0.5}, {2.0, true, false, 0}}},
        {"the screenshot comes with the row due at the same time", true, true, 1.0,
         {{0, false, true, 1.0}, {1.0, false, true, 1.0}, {2.0, true, true, 0}}},
        {"a long interval waits for the settle first", true, true, 30,
         {{0, false, true, 2.0}, {2.0, true, false, 0}}},
        {"an interval below a millisecond is a millisecond", true, false, 1e-9,
         {{0, false, true, 0.001}, {0.001, false, true, 0.001}, {0.0015, false, false, 0.0005}}},
        {"nothing to do", false, false, 1.0, {{0, false, false, kNever}, {100, false, false, kNever}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The moments of a case share one schedule, and each step builds on the earlier ones, so
        // they must stay in rising order of time.
        MkServiceSchedule schedule(c.log, c.screenshot, c.interval_s);
        for (const Moment& m : c.moments) {
            SCOPED_TRACE("at " + std::to_string(m.elapsed_s) + " s");
            const MkServiceStep due = schedule.step(m.elapsed_s);
            EXPECT_EQ(due.screenshot, m.screenshot);
            EXPECT_EQ(due.sample, m.sample);
            // Infinity minus infinity is not a number, so an endless wait is not compared by
            // difference.
            if (std::isinf(m.wait_s))
                EXPECT_TRUE(std::isinf(due.wait_s)) << due.wait_s;
            else
                EXPECT_NEAR(due.wait_s, m.wait_s, 1e-9);
        }
    }
}
