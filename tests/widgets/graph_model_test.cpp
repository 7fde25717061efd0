// The graph's data model and arithmetic: demo data, view window, zoom, drag,
// number formatting, value range, grid ticks and label stride.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/graph_frame.hpp"
#include "tests/widgets/look.hpp"

namespace {

// The application's graph: 920 x 220 at (20, 70); plot from x 76, 856 wide.
XGraph app_graph() { return XGraph(nullptr, 0, 0, nullptr, nullptr, 20, 70, 920, 220); }

// Replaces the demo series with n values equal to their index, so ranges are easy to predict. A
// view_count of 0 stands for the default view, which shows all n items here.
void set_items(XGraph& g, int n) {
    g.series.clear();
    XGraph::Series s;
    s.name = "watts";
    for (int i = 0; i < n; ++i) s.values.push_back(i);
    g.series.push_back(s);
    g.view_start = 0;
    g.view_count = 0;
}

// Records each (start, count) pair the graph reports. The callback holds this object's address, so
// the log must stay in place and alive for as long as the graph can fire.
struct ViewLog {
    std::vector<std::pair<double, double>> calls;
    void attach(XGraph& g) {
        g.on_view_change = [this](double s, double c) { calls.emplace_back(s, c); };
    }
};

// Items first..end-1 with value i % 100, none of them a gap.
struct RampSource : XGraphSource {
    // A half-open range of item numbers. Tests move the two ends between follow() calls to imitate
    // items arriving and old ones being dropped.
    std::int64_t from = 0, to = 0;
    std::int64_t first() const override { return from; }
    std::int64_t end() const override { return to; }
    double value(std::int64_t i) const override { return static_cast<double>(i % 100); }
    // An empty range returns false and leaves lo and hi untouched, so a caller must check the
    // result before using them.
    bool range(std::int64_t a, std::int64_t b, double& lo, double& hi) const override {
        if (a >= b) return false;
        // Starting beyond any value the ramp can give, the first item replaces both limits.
        lo = 1e300;
        hi = -1e300;
        for (std::int64_t i = a; i < b; ++i) {
            lo = std::min(lo, value(i));
            hi = std::max(hi, value(i));
        }
        return true;
    }
};

// The series keeps a pointer to the source, so the source must outlive the graph, and changes made
// to it later are seen through that pointer. With view_count 0 and a default_count of 120, the
// graph shows the newest 120 items.
XGraph source_graph(RampSource& source) {
    XGraph g = app_graph();
    g.series.clear();
    XGraph::Series s;
    s.source = &source;
    g.series.push_back(s);
    g.default_count = 120;
    g.view_start = 0;
    g.view_count = 0;
    return g;
}

TEST(GraphLive, TheDefaultViewFollowsTheNewestItems) {
    RampSource source;
    source.to = 50;
    XGraph g = source_graph(source);
    // Brings the view up to date with the source; the tests call it after each change of the
    // source's ends.
    g.follow();
    EXPECT_EQ(g.item_count(), 50);
    EXPECT_DOUBLE_EQ(g.visible_count(), 50);  // fewer than the default: all of them
    EXPECT_TRUE(g.is_live());
    source.to = 500;
    g.follow();
    EXPECT_DOUBLE_EQ(g.visible_count(), 120);
    // The newest 120 of 500 items start at 500 - 120 = 380.
    EXPECT_DOUBLE_EQ(g.view_start, 380);
    // A full day that let its oldest items go: the view keeps to the newest.
    source.from = 1000;
    source.to = 87400;
    g.follow();
    EXPECT_EQ(g.item_first(), 1000);
    EXPECT_EQ(g.item_count(), 86400);
    // Item numbers keep counting when old items go, so the start is 87400 - 120 = 87280 and not an
    // offset from the oldest item.
    EXPECT_DOUBLE_EQ(g.view_start, 87280);
    // The plot starts at x 76 and an item is 856 / 120 = 7.13 pixels wide, so the first centre is
    // 3.57 pixels in, truncated to 3.
    EXPECT_EQ(g.item_x(87280), 76 + 3);
}

TEST(GraphLive, AViewPannedBackStaysOnItsItemsUntilTheyGo) {
    RampSource source;
    source.to = 1000;
    XGraph g = source_graph(source);
    g.follow();
    ASSERT_DOUBLE_EQ(g.view_start, 880);
    // Zooming with the wheel at the right edge keeps the view live.
    EXPECT_TRUE(g.on_button_press(76 + 856, 150, 4));
    // Wheel up scales the count by 0.8, 120 to 96. The anchor is the right edge, so the end stays
    // at 1000 and the start becomes 1000 - 96 = 904.
    EXPECT_DOUBLE_EQ(g.view_count, 96);
    EXPECT_DOUBLE_EQ(g.view_start, 904);
    source.to = 1010;
    g.follow();
    // A live view keeps its zoomed width and moves with the end: 1010 - 96 = 914.
    EXPECT_DOUBLE_EQ(g.view_start, 914);
    // A drag back in time leaves the live edge: new items no longer move it.
    g.on_button_press(500, 150, 1);
    // 100 pixels to the right at 856 / 96 = 8.92 pixels an item is about 11.2 items back, which
    // puts the start near 902.8.
    g.on_motion(600, 150);
    g.on_button_release(1);
    double held = g.view_start;
    EXPECT_LT(held, 914);
    EXPECT_FALSE(g.is_live());
    source.to = 1100;
    g.follow();
    EXPECT_DOUBLE_EQ(g.view_start, held);
    EXPECT_DOUBLE_EQ(g.view_count, 96);
    // Its items leave the history: it is kept at the oldest one held.
    source.from = 950;
    g.follow();
    EXPECT_DOUBLE_EQ(g.view_start, 950);
    // Back to the live default view.
    g.reset_view();
    EXPECT_TRUE(g.is_live());
    EXPECT_DOUBLE_EQ(g.view_count, 0);
    // The reset drops the zoom to 96 and returns to the default width: 1100 - 120 = 980.
    EXPECT_DOUBLE_EQ(g.view_start, 980);
    source.to = 1101;
    g.follow();
    EXPECT_DOUBLE_EQ(g.view_start, 981);
}

TEST(GraphLive, ZoomAndDragKeepInsideTheItemsHeld) {
    RampSource source;
    source.from = 200;
    source.to = 300;
    XGraph g = source_graph(source);
    g.follow();
    // The default of 120 is more than the 100 items held, so all 100 are in view and half of them
    // is 50.
    g.zoom_at(0.5, 0.0);  // anchored at the left edge: the oldest item stays
    EXPECT_DOUBLE_EQ(g.view_start, 200);
    EXPECT_DOUBLE_EQ(g.view_count, 50);
    // 50 * 4 would be 200 items; the count is capped at the 100 held.
    g.zoom_at(4, 0.0);
    EXPECT_DOUBLE_EQ(g.view_start, 200);
    EXPECT_DOUBLE_EQ(g.view_count, 100);
    g.view_count = 20;
    g.on_button_press(400, 150, 1);
    g.on_motion(2000, 150);  // far to the right: toward older items
    EXPECT_DOUBLE_EQ(g.view_start, 200);
    // The other limit is the end less the view's width, 300 - 20 = 280.
    g.on_motion(-20000, 150);
    EXPECT_DOUBLE_EQ(g.view_start, 280);
}

TEST(GraphDemo, Bars) {
    XGraph g = app_graph();
    ASSERT_EQ(g.series.size(), 2u);
    const XGraph::Series& demo = g.series[0];
    EXPECT_EQ(demo.name, "DEMO");
    EXPECT_EQ(demo.kind, 2);
    EXPECT_EQ(demo.rgb, (Srgb{60, 60, 60}));
    EXPECT_TRUE(demo.values.empty());
    ASSERT_EQ(demo.bars.size(), 48u);
    // A walk from 100, each bar opening where the last closed, that moves.
    EXPECT_EQ(demo.bars[0].open, 100.0);
    // Counts bars whose close differs from their open; a walk that stood still would pass the
    // other checks but not the one after the loop.
    std::size_t moved = 0;
    for (std::size_t i = 0; i < demo.bars.size(); ++i) {
        const XGraphBar& b = demo.bars[i];
        moved += b.close != b.open;
        if (i > 0) {
            EXPECT_EQ(b.open, demo.bars[i - 1].close) << i;
        }
        EXPECT_GE(b.high, std::max(b.open, b.close)) << i;
        EXPECT_LE(b.high, std::max(b.open, b.close) + 1.2) << i;
        EXPECT_LE(b.low, std::min(b.open, b.close)) << i;
        EXPECT_GE(b.low, std::min(b.open, b.close) - 1.2) << i;
    }
    EXPECT_GT(moved, demo.bars.size() / 2);
    EXPECT_EQ(demo.up_rgb, (Srgb{0, 150, 0}));
    EXPECT_EQ(demo.down_rgb, (Srgb{200, 30, 30}));
}

// Averages up to five closes ending at each item. The first items have fewer behind them, so index
// 3 divides by 4 and index 10 covers closes 6 to 10.
TEST(GraphDemo, MovingAverage) {
    XGraph g = app_graph();
    const std::vector<XGraphBar>& bars = g.series[0].bars;
    const XGraph::Series& ma = g.series[1];
    EXPECT_EQ(ma.name, "MA(5)");
    EXPECT_EQ(ma.kind, 0);
    EXPECT_EQ(ma.rgb, (Srgb{230, 126, 34}));
    EXPECT_TRUE(ma.bars.empty());
    ASSERT_EQ(ma.values.size(), 48u);
    EXPECT_DOUBLE_EQ(ma.values[0], bars[0].close);
    EXPECT_DOUBLE_EQ(ma.values[1], (bars[0].close + bars[1].close) / 2);
    EXPECT_DOUBLE_EQ(ma.values[3], (bars[0].close + bars[1].close + bars[2].close + bars[3].close) / 4);
    double sum = 0;
    for (int i = 6; i <= 10; ++i) sum += bars[i].close;
    EXPECT_DOUBLE_EQ(ma.values[10], sum / 5);
}

TEST(GraphDemo, LabelsAndDefaults) {
    XGraph g = app_graph();
    ASSERT_EQ(g.x_labels.size(), 48u);
    EXPECT_EQ(g.x_labels[0], "9:30");
    EXPECT_EQ(g.x_labels[1], "10:00");
    EXPECT_EQ(g.x_labels[2], "10:30");
    // Labels advance by half an hour without wrapping at midnight: 9:30 plus 47 half hours is
    // 33:00.
    EXPECT_EQ(g.x_labels[47], "33:00");
    EXPECT_EQ(g.class_name, "XGraph");
    EXPECT_EQ(g.text, "Graph");
    EXPECT_EQ(g.item_count(), 48);
    EXPECT_TRUE(g.auto_range);
    EXPECT_EQ(g.left_margin, 56);
    EXPECT_EQ(g.bottom_band, 20);
}

// Colours are taken from the active theme when a graph is constructed, so each setting needs a new
// graph. The theme reference is shared by the process.
TEST(GraphDemo, ColoursFromTheme) {
    const MkTheme* saved = mk_theme_active_ref();
    mk_theme_active_ref() = nullptr;
    XGraph plain = app_graph();
    EXPECT_EQ(plain.background_rgb, (Srgb{255, 255, 255}));
    EXPECT_EQ(plain.grid_rgb, (Srgb{225, 225, 225}));
    EXPECT_EQ(plain.axis_rgb, (Srgb{150, 150, 150}));
    mk_theme_active_ref() = &kMkThemes[0];  // github-dark
    XGraph themed = app_graph();
    EXPECT_EQ(themed.background_rgb, (Srgb{0x0d, 0x11, 0x17}));
    EXPECT_EQ(themed.grid_rgb, (Srgb{0x30, 0x36, 0x3d}));
    EXPECT_EQ(themed.axis_rgb, (Srgb{0x8b, 0x94, 0x9e}));
    // Put back for later tests. The checks above are all non-fatal, so a failing one cannot return
    // early and skip this line.
    mk_theme_active_ref() = saved;
}

// The plot starts after the left margin, 20 + 56 = 76, and its 856 pixels end at x 932, 8 short of
// the widget's right edge.
TEST(GraphView, DerivedQuantities) {
    XGraph g = app_graph();
    set_items(g, 120);
    EXPECT_EQ(g.plot_width(), 856);
    EXPECT_DOUBLE_EQ(g.visible_count(), 120);
    EXPECT_DOUBLE_EQ(g.item_w(), 856.0 / 120);
    EXPECT_EQ(g.item_x(0), 76 + 3);
    g.view_count = 200;  // more than there are items: all of them
    EXPECT_DOUBLE_EQ(g.visible_count(), 120);
    g.view_count = 10;
    g.view_start = 2.5;
    EXPECT_DOUBLE_EQ(g.item_w(), 85.6);
    EXPECT_EQ(g.item_x(3), 76 + 85);  // (3 - 2.5 + 0.5) * 85.6 truncated
    set_items(g, 0);
    // Without items the width is that of a single slot, the whole plot, which avoids a division by
    // zero.
    EXPECT_DOUBLE_EQ(g.item_w(), 856);
}

// 3 * 0.8 = 2.4 is raised to the minimum of 5 slots. The stored view_count is 5, but the callback
// reports the visible count, which cannot exceed the 3 items.
TEST(GraphZoom, ThreeItemsKeepFiveSlots) {
    XGraph g = app_graph();
    set_items(g, 3);
    ViewLog log;
    log.attach(g);
    g.zoom_at(0.8, 0.5);
    EXPECT_DOUBLE_EQ(g.view_count, 5);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(log.calls[0].first, 0);
    EXPECT_DOUBLE_EQ(log.calls[0].second, 3);
}

// Zooming an empty graph returns without touching the view or calling the callback. Firing
// directly still calls it, with a visible count of 0.
TEST(GraphZoom, NoItemsNoChange) {
    XGraph g = app_graph();
    set_items(g, 0);
    ViewLog log;
    log.attach(g);
    g.view_start = 1.5;
    g.view_count = 7;
    g.zoom_at(0.8, 0.5);
    EXPECT_DOUBLE_EQ(g.view_start, 1.5);
    EXPECT_DOUBLE_EQ(g.view_count, 7);
    EXPECT_TRUE(log.calls.empty());
    g.fire_view_change();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(log.calls[0].second, 0);
}

struct WheelCase {
    const char* where;
    int x;  // window x of the press
    double start;
};

class GraphWheel : public ::testing::TestWithParam<WheelCase> {};

// Zooming from 100 to 80 items frees 20, and the anchor's share of them goes to the left: 0.5 * 20
// = 10 for the middle. Presses inside the widget but beside the plot, at x 30 and 940, anchor at
// the nearer plot edge.
TEST_P(GraphWheel, HundredItemsOnePress) {
    XGraph g = app_graph();
    set_items(g, 100);
    ViewLog log;
    log.attach(g);
    EXPECT_TRUE(g.on_button_press(GetParam().x, 150, 4));
    EXPECT_DOUBLE_EQ(g.view_count, 80);
    EXPECT_NEAR(g.view_start, GetParam().start, 1e-9);
    EXPECT_TRUE(g.focused);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(log.calls[0].second, 80);
}

INSTANTIATE_TEST_SUITE_P(Anchor, GraphWheel,
                         ::testing::Values(WheelCase{"left", 76, 0}, WheelCase{"middle", 76 + 428, 10},
                                           WheelCase{"right", 76 + 856, 20},
                                           WheelCase{"left_of_plot", 30, 0},
                                           WheelCase{"right_border", 940, 20}),
                         [](const ::testing::TestParamInfo<WheelCase>& i) { return i.param.where; });

TEST(GraphZoom, RepeatedWheelUpStopsAtFive) {
    XGraph g = app_graph();
    set_items(g, 100);
    const double expected[] = {80, 64, 51.2, 40.96, 32.768};
    for (double e : expected) {
        g.on_button_press(504, 150, 4);
        EXPECT_NEAR(g.view_count, e, 1e-9);
    }
    // The thirteenth press gives 5.497, still above the minimum. The next would give 4.398 and is
    // held at 5, where further presses leave it.
    for (int press = 6; press <= 13; ++press) g.on_button_press(504, 150, 4);
    EXPECT_NEAR(g.view_count, 100 * std::pow(0.8, 13), 1e-9);  // 5.497...
    g.on_button_press(504, 150, 4);
    EXPECT_DOUBLE_EQ(g.view_count, 5);
    g.on_button_press(504, 150, 4);
    EXPECT_DOUBLE_EQ(g.view_count, 5);
    EXPECT_GE(g.view_start, 0);
    // With 5 of 100 items in view, 95 is the last start that keeps the view full.
    EXPECT_LE(g.view_start, 95);
}

TEST(GraphZoom, WheelDownWidensToAll) {
    XGraph g = app_graph();
    set_items(g, 100);
    g.view_count = 50;
    g.view_start = 40;
    EXPECT_TRUE(g.on_button_press(504, 150, 5));  // anchor 0.5
    EXPECT_DOUBLE_EQ(g.view_count, 62.5);
    // The item under the anchor stays put: 40 + 0.5 * 50 = 65, and 65 - 0.5 * 62.5 = 33.75.
    EXPECT_DOUBLE_EQ(g.view_start, 33.75);
    g.zoom_at(1.25, 0.5);
    EXPECT_DOUBLE_EQ(g.view_count, 78.125);
    EXPECT_DOUBLE_EQ(g.view_start, 100 - 78.125);  // clamped to n - c
    // 78.125 grows to 97.66, and the second step would pass 100, so the count stops at all items
    // and the start can only be 0.
    g.zoom_at(1.25, 0.5);
    g.zoom_at(1.25, 0.5);
    EXPECT_DOUBLE_EQ(g.view_count, 100);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
}

// A graph whose plot is 400 pixels wide: 40 items in view are 10 pixels each.
XGraph drag_graph() {
    // The width of 464 less the 56 pixel left margin and 8 on the right leaves the 400 pixel plot.
    XGraph g(nullptr, 0, 0, nullptr, nullptr, 0, 0, 464, 200);
    set_items(g, 80);
    g.view_count = 40;
    return g;
}

TEST(GraphDrag, PansByItemWidth) {
    XGraph g = drag_graph();
    ASSERT_DOUBLE_EQ(g.item_w(), 10);
    ViewLog log;
    log.attach(g);
    ASSERT_TRUE(g.on_button_press(300, 100, 1));
    EXPECT_TRUE(g.dragging);
    g.on_motion(250, 100);  // 50 pixels to the left: later items
    EXPECT_DOUBLE_EQ(g.view_start, 5);
    EXPECT_DOUBLE_EQ(g.view_count, 40);
    g.on_motion(273, 100);
    // Motion is measured from the press and not from the previous motion: (300 - 273) / 10 = 2.7
    // items, whatever happened in between.
    EXPECT_DOUBLE_EQ(g.view_start, 2.7);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_DOUBLE_EQ(log.calls[1].first, 2.7);
    EXPECT_DOUBLE_EQ(log.calls[1].second, 40);
    EXPECT_TRUE(g.hover);
    EXPECT_EQ(g.hover_x, 273);
}

// From a start of 38, 50 pixels left would give 43, but 80 - 40 = 40 is the last full view. Going
// to x 900 would give -22, which is held at 0.
TEST(GraphDrag, ClampedToTheItems) {
    XGraph g = drag_graph();
    g.view_start = 38;
    g.on_button_press(300, 100, 1);
    g.on_motion(250, 100);
    EXPECT_DOUBLE_EQ(g.view_start, 40);  // n - v
    g.on_motion(900, 100);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
    g.view_count = 0;  // all items in view: nothing to pan
    g.on_motion(0, 100);
    EXPECT_DOUBLE_EQ(g.view_start, 0);
}

TEST(GraphDrag, ReleaseEndsOnlyWithButtonOne) {
    XGraph g = drag_graph();
    EXPECT_FALSE(g.on_button_release(1));  // no drag yet
    g.on_button_press(300, 100, 1);
    EXPECT_FALSE(g.on_button_release(3));
    EXPECT_TRUE(g.dragging);
    EXPECT_TRUE(g.on_button_release(1));
    EXPECT_FALSE(g.dragging);
    // After the release a motion must leave the start alone, although the same distance would have
    // panned 20 items during a drag.
    g.on_motion(100, 100);  // no longer panning
    EXPECT_DOUBLE_EQ(g.view_start, 0);
}

// A press inside an enabled, visible graph takes the focus before the button is judged, so button
// 3 is refused but still focuses. Presses outside, or on a disabled or hidden graph, change
// nothing.
TEST(GraphPress, Refusals) {
    XGraph g = app_graph();
    set_items(g, 10);
    EXPECT_FALSE(g.on_button_press(300, 150, 3));
    EXPECT_TRUE(g.focused);  // focus stays although the press was refused
    g.focused = false;
    EXPECT_FALSE(g.on_button_press(10, 150, 1));  // outside
    EXPECT_FALSE(g.focused);
    g.enabled = false;
    EXPECT_FALSE(g.on_button_press(300, 150, 1));
    EXPECT_FALSE(g.focused);
    g.enabled = true;
    g.visible = false;
    EXPECT_FALSE(g.on_button_press(300, 150, 1));
    EXPECT_FALSE(g.dragging);
}

TEST(GraphPress, RoundedCornersIgnored) {
    XGraph g = app_graph();
    {
        // The inner scope ends this guard before the next one is made, so the two looks do not
        // overlap. The point is one pixel in from the top left corner.
        mktest::LookGuard look(mktest::Look::Rounded);
        EXPECT_FALSE(g.on_button_press(21, 71, 1));
        EXPECT_FALSE(g.focused);
    }
    mktest::LookGuard look(mktest::Look::RoundedOff);
    EXPECT_TRUE(g.on_button_press(21, 71, 1));
}

// At most two decimals, with trailing zeros and a bare point removed. Rounding comes first, so
// 0.999 gives 1, and -0.004 keeps its sign as -0.
TEST(GraphFmt, Table) {
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"}, {3.0, "3"},       {100.0, "100"},  {-0.004, "-0"},  {0.1 + 0.2, "0.3"},
        {1e-9, "0"},    {0.0, "0"},       {40.2, "40.2"},  {1234.56, "1234.56"},
        {-7.25, "-7.25"}, {0.999, "1"},   {10.0, "10"},    {0.05, "0.05"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(XGraph::fmt(value), text) << value;
}

// A value with its unit (the legend's latest readings) as "%.1f" writes it.
TEST(GraphValueText, OneDecimalAsPrintfWritesIt) {
    XGraph g(nullptr, 0, 0, nullptr, nullptr, 0, 0, 100, 100);
    g.value_unit = "W";
    for (double v : {40.0, 0.05, 0.25, 2.45, -0.04, 312.96, 1e15 + 0.5, 1e300}) {
        // Large enough for 1e300, which prints more than 300 digits before the decimal point.
        char want[400];
        std::snprintf(want, sizeof want, "%.1f W", v);
        EXPECT_EQ(xgraph::value_text(g, v), want) << v;
    }
    g.value_unit.clear();
    EXPECT_EQ(xgraph::value_text(g, 12.5), "12.5");
}

TEST(GraphTicks, Steps) {
    const std::pair<double, double> cases[] = {
        {1.0, 0.2}, {6.0, 1.0}, {8.99, 1.0}, {9.0, 2.0}, {20.99, 2.0}, {21.0, 5.0},
        {44.99, 5.0}, {45.0, 10.0}, {60.0, 10.0}, {600.0, 100.0}, {0.12, 0.02}};
    for (const auto& [range, step] : cases)
        EXPECT_NEAR(XGraph::tick_step(range), step, step * 1e-9) << range;
}

TEST(GraphTicks, Ranges) {
    std::vector<double> unit = XGraph::ticks(0, 1);
    ASSERT_EQ(unit.size(), 6u);
    const char* labels[] = {"0", "0.2", "0.4", "0.6", "0.8", "1"};
    for (std::size_t i = 0; i < unit.size(); ++i) EXPECT_EQ(XGraph::fmt(unit[i]), labels[i]);

    // 165.8 / 6 = 27.6 selects step 20. The ticks are its multiples inside the range, so they
    // start at 40 and end at 180 and leave both ends uncovered.
    std::vector<double> watts = XGraph::ticks(27.3, 193.1);  // step 20
    ASSERT_EQ(watts.size(), 8u);
    EXPECT_DOUBLE_EQ(watts.front(), 40);
    EXPECT_DOUBLE_EQ(watts.back(), 180);

    std::vector<double> negative = XGraph::ticks(-3.2, 2.9);  // step 1
    ASSERT_EQ(negative.size(), 6u);
    EXPECT_DOUBLE_EQ(negative.front(), -3);
    EXPECT_DOUBLE_EQ(negative.back(), 2);
}

// A low plot takes fewer grid lines: the next round steps until they fit.
TEST(GraphTicks, AtMostTheCountAPlotHasRoomFor) {
    // When too many ticks would result, the step climbs through 1, 2, 5 and 10 times a power of
    // ten. For 27.3..193.1 and a limit of 2, step 50 still gives three ticks, so 100 is used and
    // leaves one. A limit of 1 is treated as 2, as the last row shows.
    const struct {
        double lo, hi;
        int max_count;
        std::vector<double> ticks;
    } cases[] = {
        {27.3, 193.1, 8, {40, 60, 80, 100, 120, 140, 160, 180}},  // the usual step fits
        {27.3, 193.1, 7, {50, 100, 150}},                          // 20 -> 50
        {27.3, 193.1, 3, {50, 100, 150}},
        {27.3, 193.1, 2, {100}},                                   // 50 -> 100
        {0, 1, 4, {0, 0.5, 1}},                                    // 0.2 -> 0.5
        {-3.2, 2.9, 3, {-2, 0, 2}},                                // 1 -> 2
        {0, 1000, 1, {0, 1000}},                                   // two are always allowed
    };
    for (const auto& c : cases) {
        const std::vector<double> got = XGraph::ticks(c.lo, c.hi, c.max_count);
        EXPECT_EQ(got, c.ticks) << c.lo << ".." << c.hi << " at most " << c.max_count;
    }
}

// Empty, reversed and NaN ranges give no ticks. In the last case adding a tiny step may not change
// the value at all, so the count must be bounded for the loop to end.
TEST(GraphTicks, DegenerateRangesEnd) {
    EXPECT_TRUE(XGraph::ticks(5, 5).empty());
    EXPECT_TRUE(XGraph::ticks(5, 4).empty());
    EXPECT_TRUE(XGraph::ticks(0, NAN).empty());
    // Narrower than a double can step through at this magnitude.
    std::vector<double> huge = XGraph::ticks(1e12, std::nextafter(1e12, 2e12));
    EXPECT_FALSE(huge.empty());
    EXPECT_LE(huge.size(), 64u);
}

TEST(GraphRange, AutoFromItemsInView) {
    XGraph g = app_graph();
    set_items(g, 10);  // values 0..9
    g.view_start = 2.5;
    // The view covers 2.5 to 5.5, and items that are only partly visible count, hence 2 to 5.
    g.view_count = 3;  // items 2..5
    double lo = 0, hi = 0;
    g.value_range(lo, hi);
    // The usual padding is 6 % of the span plus a tiny constant on each side.
    double p = 3 * 0.06 + 1e-9;
    EXPECT_DOUBLE_EQ(lo, 2 - p);
    EXPECT_DOUBLE_EQ(hi, 5 + p);

    XGraph::Series bars;
    bars.kind = 1;
    // Bars contribute their low and high, not just open and close: -20 and 50 from the second bar
    // outrun the line's 0..9 and give a span of 70.
    bars.bars = {{1, 2, 0.5, 1.5}, {1, 50, -20, 1}, {1, 3, 0, 1}};
    g.series.push_back(bars);
    g.view_start = 0;
    g.view_count = 0;
    g.value_range(lo, hi);
    p = 70 * 0.06 + 1e-9;
    EXPECT_DOUBLE_EQ(lo, -20 - p);
    EXPECT_DOUBLE_EQ(hi, 50 + p);
}

// Without any values the range is 0 to 1. A fixed range is returned exactly as set, with no
// padding.
TEST(GraphRange, EmptyFlatAndFixed) {
    XGraph g = app_graph();
    g.series.clear();
    double lo = 0, hi = 0;
    g.value_range(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);

    g.auto_range = false;
    g.range_min = -5;
    g.range_max = 7;
    g.value_range(lo, hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 7);
}

// An idle GPU reports the same value for minutes: the axis must still show
// distinct labels, padded by max(1, 5 % of the value) either side.
TEST(GraphRange, FlatTracesGetDistinctLabels) {
    struct Case {
        std::vector<double> values;
        double lo, hi;
    };
    // For 50 the 5 % is 2.5, which exceeds 1 and gives 47.5..52.5. For 0 and 4 it is below 1, so 1
    // is used. For 300 it is 15.
    const Case cases[] = {
        {{50, 50, 50}, 47.5, 52.5},
        {{0, 0}, -1, 1},
        {{4}, 3, 5},
        {{300, 300 + 1e-5}, 285, 315.00001},  // inside a millionth of 300
    };
    for (const Case& c : cases) {
        XGraph g = app_graph();
        XGraph::Series flat;
        flat.values = c.values;
        g.series = {flat};
        double lo = 0, hi = 0;
        g.value_range(lo, hi);
        EXPECT_NEAR(lo, c.lo, 1e-6) << c.values[0];
        EXPECT_NEAR(hi, c.hi, 1e-6) << c.values[0];
        std::vector<double> grid = XGraph::ticks(lo, hi);
        // At least two ticks are needed before neighbouring labels can be compared for being
        // distinct.
        ASSERT_GE(grid.size(), 2u) << c.values[0];
        for (std::size_t i = 1; i < grid.size(); ++i)
            EXPECT_NE(XGraph::fmt(grid[i]), XGraph::fmt(grid[i - 1])) << c.values[0];
    }
    // A range just wide enough for the labels keeps the usual padding.
    XGraph g = app_graph();
    XGraph::Series narrow;
    // The span of 0.01 is well over a millionth of 50, so these values do not count as flat and
    // get the 6 % padding.
    narrow.values = {50, 50.01};
    g.series = {narrow};
    double lo = 0, hi = 0;
    g.value_range(lo, hi);
    EXPECT_NEAR(lo, 50 - 0.01 * 0.06, 1e-8);
}

// One label slot takes 90 pixels: 856 / 90 gives 9 slots, and 120 / 9 rounded up is 14. A width of
// 179 has one slot and 180 has two. There is at least one slot even for a negative width, and the
// stride is at least 1 even without items.
TEST(GraphLabels, Stride) {
    EXPECT_EQ(XGraph::label_stride(856, 120), 14);  // 9 slots
    EXPECT_EQ(XGraph::label_stride(856, 12), 2);
    EXPECT_EQ(XGraph::label_stride(856, 5), 1);
    EXPECT_EQ(XGraph::label_stride(179, 37), 37);  // one slot
    EXPECT_EQ(XGraph::label_stride(180, 10), 5);
    EXPECT_EQ(XGraph::label_stride(856, 0), 1);
    EXPECT_EQ(XGraph::label_stride(-20, 8), 8);
}

}  // namespace
