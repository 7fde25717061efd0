// The window's layout as a pure function of its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/layout.hpp"

namespace {

// Checks that window_layout places nine widgets correctly at many window sizes, without opening a
// window. One test pins exact rectangles at 960x680; the others use that size as a baseline and
// check how the layout grows, shrinks and stops at its minimum. The geometry test flattens each
// layout into named rectangles, so one loop can check bounds and pairs and name the widget that
// fails.
struct Named {
    const char* name;
    WidgetRect r;
};

// The loops see only what is listed here: a widget added to WindowLayout but not to this list
// escapes the bounds and overlap checks.
std::vector<Named> widgets(const WindowLayout& l) {
    return {{"title", l.title},     {"status", l.status}, {"graph", l.graph},
            {"table", l.table},     {"refresh", l.refresh}, {"stop", l.stop},
            {"mock", l.mock},       {"summary", l.summary}, {"energy", l.energy}};
}

// Strict comparisons let rectangles share an edge: the summary ends at 600 + 28 = 628, exactly
// where energy starts, and that is no overlap.
bool overlap(const WidgetRect& a, const WidgetRect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

TEST(WindowLayout, At960x680EveryWidgetSitsWhereItAlwaysDid) {
    const WindowLayout l = window_layout(960, 680);
    EXPECT_EQ(l.title, (WidgetRect{20, 12, 920, 26}));
    EXPECT_EQ(l.status, (WidgetRect{20, 40, 920, 26}));
    EXPECT_EQ(l.graph, (WidgetRect{20, 70, 920, 220}));
    EXPECT_EQ(l.table, (WidgetRect{20, 300, 920, 230}));
    EXPECT_EQ(l.refresh, (WidgetRect{20, 545, 120, 34}));
    EXPECT_EQ(l.stop, (WidgetRect{160, 545, 120, 34}));
    EXPECT_EQ(l.mock, (WidgetRect{300, 545, 180, 34}));
    EXPECT_EQ(l.summary, (WidgetRect{20, 600, 920, 28}));
    EXPECT_EQ(l.energy, (WidgetRect{20, 628, 920, 26}));
}

TEST(WindowLayout, EverySizeKeepsTheWidgetsApartAndInsideTheWindow) {
    // 641x481 would expose a pixel lost in rounding; 640x4320 and 7680x480 stretch one dimension
    // alone.
    const int sizes[][2] = {{640, 480},   {641, 481},   {700, 500},   {800, 600},  {960, 680},
                            {1024, 768},  {1280, 720},  {1600, 1000}, {1920, 1080}, {2560, 1440},
                            {3840, 2160}, {7680, 4320}, {640, 4320},  {7680, 480}};
    const WindowLayout base = window_layout(960, 680);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const WindowLayout l = window_layout(w, h);
        const std::vector<Named> all = widgets(l);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const WidgetRect& r = all[i].r;
            EXPECT_GE(r.x, 0) << all[i].name;
            EXPECT_GE(r.y, 0) << all[i].name;
            EXPECT_LE(r.right(), w) << all[i].name;
            EXPECT_LE(r.bottom(), h) << all[i].name;
            EXPECT_GT(r.width, 0) << all[i].name;
            EXPECT_GT(r.height, 0) << all[i].name;
            // Overlap is symmetric, so starting at i + 1 tests each pair once and never a widget
            // against itself.
            for (std::size_t j = i + 1; j < all.size(); ++j)
                EXPECT_FALSE(overlap(r, all[j].r)) << all[i].name << " and " << all[j].name;
        }
        // Labels and buttons keep their heights; the graph and the list take the rest.
        EXPECT_EQ(l.title.height, base.title.height);
        EXPECT_EQ(l.summary.height, base.summary.height);
        EXPECT_EQ(l.refresh.height, base.refresh.height);
        EXPECT_EQ(l.refresh.width, base.refresh.width);
        EXPECT_EQ(l.graph.width, w - 40);
        EXPECT_EQ(l.table.width, w - 40);
        // Graph and table absorb the whole height change, also when it is negative: at 480 it is
        // -200, so their 220 + 230 = 450 shrinks to 250.
        EXPECT_EQ(l.graph.height + l.table.height - base.graph.height - base.table.height, h - 680);
        // Nothing is left over at the bottom but the default layout's margin.
        EXPECT_EQ(h - l.energy.bottom(), 680 - base.energy.bottom());
    }
}

TEST(WindowLayout, TheGraphTakesTheLargerShareOfTheRoomThatGrows) {
    const WindowLayout base = window_layout(960, 680);
    const WindowLayout tall = window_layout(960, 1080);
    // Of the 400 extra pixels the graph must get more than 200.
    EXPECT_GT(tall.graph.height - base.graph.height, tall.table.height - base.table.height);
    const WindowLayout small = window_layout(640, 480);
    EXPECT_GE(small.graph.height, 100);
    EXPECT_GE(small.table.height, 100);
}

TEST(WindowLayout, BelowTheMinimumTheWindowIsLaidOutAsOfTheMinimum) {
    const WindowLayout min = window_layout(kMinWindowWidth, kMinWindowHeight);
    const WindowLayout tiny = window_layout(200, 150);
    EXPECT_EQ(tiny.graph, min.graph);
    // Energy sits below the graph and table, so an unclamped height would move it.
    EXPECT_EQ(tiny.energy, min.energy);
}

}  // namespace
