// The graph's time ticks: round steps from the visible span, labels that
// read as seconds, m:ss or h:mm and never overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mosskit/widgets/time_axis.hpp"

namespace {

int eight_per_char(const std::string& s) { return 8 * static_cast<int>(s.size()); }

std::vector<std::string> labels(const std::vector<TimeTick>& ticks) {
    std::vector<std::string> out;
    for (const TimeTick& t : ticks) out.push_back(t.label);
    return out;
}

TEST(TimeTicks, RoundStepsChosenFromTheSpan) {
    struct Case {
        double from, to;
        int width;
        double step;
        std::vector<std::string> first_labels;  // the first ones
        std::string last_label;
    };
    const Case cases[] = {
        {0, 10, 800, 1, {"0s", "1s", "2s"}, "10s"},        // a short trace: every second
        {0, 2, 800, 1, {"0s", "1s", "2s"}, "2s"},
        {0, 59, 400, 10, {"0s", "10s", "20s"}, "50s"},  // "55s" would crowd 5 s steps
        {0, 120, 800, 10, {"0:00", "0:10", "0:20"}, "2:00"},
        {100, 130, 300, 5, {"1:40", "1:45", "1:50"}, "2:10"},  // panned: ticks on the step, not the edge
        {3.5, 44.2, 800, 2, {"4s", "6s", "8s"}, "44s"},
        {0, 900, 800, 60, {"0:00", "1:00", "2:00"}, "15:00"},
        {0, 3599, 800, 300, {"0:00", "5:00", "10:00"}, "55:00"},
        {0, 3600, 800, 300, {"0:00", "0:05", "0:10"}, "1:00"},  // an hour: h:mm
        {0, 86400, 800, 7200, {"0:00", "2:00", "4:00"}, "24:00"},  // a day
        {0, 86400, 200, 43200, {"0:00", "12:00"}, "24:00"},
        {3600, 3660, 800, 10, {"1:00:00", "1:00:10"}, "1:01:00"},  // seconds past an hour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + " in " + std::to_string(c.width));
        const std::vector<TimeTick> ticks = time_ticks(c.from, c.to, c.width, eight_per_char);
        ASSERT_GE(ticks.size(), c.first_labels.size());
        EXPECT_DOUBLE_EQ(ticks[1].seconds - ticks[0].seconds, c.step);
        std::vector<std::string> got = labels(ticks);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.first_labels.size()), c.first_labels);
        EXPECT_EQ(got.back(), c.last_label);
        // Every tick inside the span, on the step, and the labels apart.
        const double px_per_s = c.width / (c.to - c.from);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_GE(ticks[i].seconds, c.from);
            EXPECT_LE(ticks[i].seconds, c.to);
            EXPECT_DOUBLE_EQ(std::fmod(ticks[i].seconds, c.step), 0.0);
            if (i > 0) {
                const double apart = (ticks[i].seconds - ticks[i - 1].seconds) * px_per_s;
                EXPECT_GE(apart, (eight_per_char(ticks[i].label) + eight_per_char(ticks[i - 1].label)) / 2 + 12);
            }
        }
    }
}

TEST(TimeTicks, NothingForAnEmptyOrBrokenSpan) {
    EXPECT_TRUE(time_ticks(5, 5, 800, eight_per_char).empty());
    EXPECT_TRUE(time_ticks(10, 5, 800, eight_per_char).empty());
    EXPECT_TRUE(time_ticks(0, 10, 0, eight_per_char).empty());
    EXPECT_TRUE(time_ticks(0, NAN, 800, eight_per_char).empty());
    // Too narrow for even two labels of the largest step: one tick at most.
    EXPECT_LE(time_ticks(0, 86400 * 3, 30, eight_per_char).size(), 1u);
}

TEST(TimeTicks, ClockTextOfTheCrosshair) {
    EXPECT_EQ(clock_text(0), "0:00");
    EXPECT_EQ(clock_text(83), "1:23");
    EXPECT_EQ(clock_text(83.4), "1:23");
    EXPECT_EQ(clock_text(3599.6), "1:00:00");
    EXPECT_EQ(clock_text(3723), "1:02:03");
    EXPECT_EQ(clock_text(-4), "0:00");
}

}  // namespace
