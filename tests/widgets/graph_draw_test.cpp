// Graph drawing read back from an Xvfb window: the series line inside the
// plot, grid lines, the crosshair and value box, and the outer border.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mosskit/draw/rounded.hpp"
#include "mosskit/widgets/graph.hpp"
#include "tests/widgets/look.hpp"
#include "tests/widgets/widget_window.hpp"

namespace {

using namespace mktest;

constexpr int kX0 = 20, kY0 = 70, kW = 920, kH = 220;
constexpr Srgb kWatts{200, 120, 30};
constexpr Srgb kAxis{150, 150, 150};
constexpr Srgb kGridLine{225, 225, 225};

class GraphDraw : public XWidgetTest {
protected:
    // The application's graph holding one "watts" series of n falling values
    // (highest on the left, so the plot's top right stays empty).
    XGraph watts_graph(int n) {
        XGraph g(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
        g.series.clear();
        XGraph::Series s;
        s.name = "watts";
        s.rgb = kWatts;
        for (int i = 0; i < n; ++i) s.values.push_back(100.0 - 80.0 * i / n);
        g.series.push_back(s);
        g.x_labels.assign(n, "");
        g.view_start = 0;
        g.view_count = 0;
        return g;
    }
    struct Plot {
        int px, py, pw, ph;
    };
    // The plot area the last draw chose.
    static Plot plot_of(const XGraph& g) {
        const XRectangle r = g.plot_box();
        return {r.x, r.y, r.width, r.height};
    }
};

TEST_F(GraphDraw, WattsLineInsideThePlot) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g = watts_graph(120);
    g.draw();
    Plot a = plot_of(g);
    Pixels p = grab(0, 0, 960, 320);
    double lo, hi;
    g.value_range(lo, hi);
    // The line passes through every item centre (drawn 2 pixels wide).
    for (int i : {10, 40, 80, 119}) {
        int x = g.item_x(i);
        int y = a.py + static_cast<int>(a.ph * (hi - g.series[0].values[i]) / (hi - lo));
        EXPECT_GT(p.count(kWatts, x - 1, y - 1, x + 2, y + 2), 0) << "item " << i;
    }
    // A single series' legend entry sits above the plot, at its right end;
    // apart from its stroke nothing of the colour is outside the plot.
    int legend = p.count(kWatts, a.px + a.pw / 2, kY0, a.px + a.pw + 1, a.py);
    EXPECT_GT(legend, 0);
    EXPECT_EQ(p.count(kWatts), legend + p.count(kWatts, a.px, a.py, a.px + a.pw + 1, a.py + a.ph + 1));
    EXPECT_EQ(p.count(kWatts, 0, 0, a.px, 320), 0);
    EXPECT_EQ(p.rgb(kX0, kY0 + 100), kStyleLine);           // outer border
    EXPECT_EQ(p.rgb(a.px, a.py + 50), kAxis);                 // plot frame
    EXPECT_EQ(p.rgb(a.px + 100, a.py + a.ph), kAxis);         // item axis
    EXPECT_EQ(p.rgb(kX0 + 5, kY0 + 100), kWhite);             // widget background
}

TEST_F(GraphDraw, EmptyGraphGridAndLabels) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g = watts_graph(0);
    g.series.clear();
    g.draw();
    EXPECT_EQ(g.left_margin, 56);
    Plot a = plot_of(g);
    Pixels p = grab(0, 0, 960, 320);
    for (double t : {0.2, 0.4, 0.6, 0.8, 1.0}) {
        int y = a.py + static_cast<int>(a.ph * (1.0 - t));
        if (t == 1.0) {
            EXPECT_EQ(p.rgb(a.px + 400, y), kAxis) << t;  // under the plot frame
        } else {
            // The tick's value is the step's multiple, which may round a row up.
            EXPECT_TRUE(p.rgb(a.px + 400, y) == kGridLine || p.rgb(a.px + 400, y - 1) == kGridLine) << t;
        }
        EXPECT_GT(p.count(kStyleText, a.px - 40, y - 6, a.px - 5, y + 5), 0) << t;  // label
    }
    EXPECT_EQ(p.count(kStyleText, a.px + 1, a.py + 1, a.px + a.pw, a.py + a.ph), 0);  // no legend
}

// However low the plot, the value labels stand apart: each a line of text,
// with blank rows between them.
TEST_F(GraphDraw, ValueLabelsNeverTouchInALowPlot) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    for (int height : {220, 120, 90}) {
        SCOPED_TRACE(height);
        XGraph g(display, screen, window, gc, &styles, kX0, kY0, kW, height);
        XGraph::Series s;
        s.rgb = kWatts;
        s.values = {3, 180, 40, 195, 12};
        g.series = {s};
        XSetForeground(display, gc, MKXWhitePixel(display, screen));
        XFillRectangle(display, window, gc, 0, 0, 960, 320);
        g.draw();
        const Plot a = plot_of(g);
        Pixels p = grab(0, 0, 960, 320);
        // The labels' rows left of the plot, as runs of rows holding text.
        std::vector<int> runs;
        bool in_run = false;
        for (int y = a.py - 10; y < a.py + a.ph + 10; ++y) {
            const bool text = p.count(kStyleText, kX0 + 2, y, a.px - 2, y + 1) > 0;
            if (text && !in_run) runs.push_back(0);
            if (text) ++runs.back();
            in_run = text;
        }
        EXPECT_GE(runs.size(), 2u);
        const int line = styles.styles[0].font->ascent + styles.styles[0].font->descent;
        for (int rows : runs) EXPECT_LE(rows, line);  // no two labels merged into one block
    }
}

TEST_F(GraphDraw, CrosshairOnlyInsideThePlot) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g = watts_graph(120);
    g.draw();  // settles left_margin
    Plot a = plot_of(g);
    int row = a.py + 101;

    const int box_mid = a.py + 2 + (g.plot_box().y - kY0) / 3;  // inside the readout at the plot's top
    g.on_motion(a.px + a.pw + 1, row);  // one pixel outside
    g.draw();
    Pixels outside = grab(0, 0, 960, 320);
    EXPECT_LT(outside.count(kGridLine, a.px + 1, row, a.px + a.pw, row + 1), a.pw / 2);
    EXPECT_EQ(outside.count(kAxis, a.px + 1, a.py + 1, a.px + a.pw, a.py + 30), 0);  // no box

    XClearWindow(display, window);
    g.on_motion(a.px + a.pw - 1, row);  // the last item, at the plot's right edge
    g.draw();
    Pixels edge = grab(0, 0, 960, 320);
    // A solid line, unlike the dashed limit, across the plot but for the reading's mark.
    EXPECT_GT(edge.count(kGridLine, a.px + 1, row, a.px + a.pw, row + 1), a.pw - 20);
    // The readout is pushed left so that it ends 2 pixels before the edge.
    EXPECT_EQ(edge.rgb(a.px + a.pw - 2, box_mid), kAxis);
    EXPECT_EQ(edge.rgb(a.px + a.pw - 1, box_mid), kGridLine);  // the vertical line
    EXPECT_GT(edge.count(kStyleText, a.px + a.pw - 300, a.py + 2, a.px + a.pw - 2, a.py + 22), 20);
}

TEST_F(GraphDraw, ValueBoxNamesLabelAndValue) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    g.series.clear();  // as the application leaves it: demo labels, no items
    g.draw();
    Plot a = plot_of(g);
    g.on_motion(a.px + 10, a.py + a.ph / 2);  // item 0, half way up 0..1
    g.draw();
    MKXFont* f = styles.styles[0].font;
    const std::string want = "9:30";  // the item's label; no reading to show
    int w = MKXTextWidth(f, want.c_str(), static_cast<int>(want.size()));
    int bx = a.px + 10 + 12;
    int mid = a.py + 2 + (f->ascent + f->descent + 4) / 2;
    Pixels p = grab(0, 0, 960, 320);
    EXPECT_EQ(p.rgb(bx, mid), kAxis);
    EXPECT_EQ(p.rgb(bx + w + 8, mid), kAxis);  // box sized to the text
    EXPECT_EQ(p.rgb(bx + w + 9, mid), kWhite);
    EXPECT_GT(p.count(kStyleText, bx + 4, a.py + 2, bx + 4 + w, mid + 8), 10);
}

TEST_F(GraphDraw, CrosshairAtTheLeftEdge) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g = watts_graph(120);
    g.draw();
    Plot a = plot_of(g);
    int row = a.py + 150;
    g.on_motion(a.px - 1, row);
    g.draw();
    EXPECT_LT(grab(0, 0, 960, 320).count(kGridLine, a.px + 1, row, a.px + a.pw, row + 1), a.pw / 2);
    g.on_motion(a.px, row);
    g.draw();
    EXPECT_GT(grab(0, 0, 960, 320).count(kGridLine, a.px + 1, row, a.px + a.pw, row + 1), a.pw - 20);
}

TEST_F(GraphDraw, RoundedShellHasNoBorder) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    LookGuard look(Look::Rounded);
    XGraph g = watts_graph(30);
    g.draw();
    EXPECT_FALSE(xf::shell_rounded_flag());  // consumed by the draw
    Pixels p = grab(0, 0, 960, 320);
    EXPECT_NE(p.rgb(kX0, kY0 + 100), kStyleLine);
    Plot a = plot_of(g);
    EXPECT_GT(p.count(kWatts, a.px, a.py, a.px + a.pw + 1, a.py + a.ph + 1), 0);
}

TEST_F(GraphDraw, CandlesAndTicks) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    g.series.resize(1);  // the demo candles alone
    g.draw();
    Plot a = plot_of(g);
    Pixels p = grab(0, 0, 960, 320);
    int up = p.count(Srgb{0, 150, 0}, a.px, a.py, a.px + a.pw, a.py + a.ph);
    int down = p.count(Srgb{200, 30, 30}, a.px, a.py, a.px + a.pw, a.py + a.ph);
    EXPECT_GT(up, 48);
    EXPECT_GT(down, 48);
}

// A day of items held outside the graph: 50 W throughout, one item of 100 W
// and an hour without readings (NaN).
struct DaySource : XGraphSource {
    std::vector<double> v = std::vector<double>(86400, 50.0);
    std::int64_t first() const override { return 0; }
    std::int64_t end() const override { return static_cast<std::int64_t>(v.size()); }
    double value(std::int64_t i) const override { return v[static_cast<std::size_t>(i)]; }
    bool range(std::int64_t a, std::int64_t b, double& lo, double& hi) const override {
        bool any = false;
        for (std::int64_t i = a; i < b; ++i) {
            double x = value(i);
            if (std::isnan(x)) continue;
            lo = any ? std::min(lo, x) : x;
            hi = any ? std::max(hi, x) : x;
            any = true;
        }
        return any;
    }
};

TEST_F(GraphDraw, ADayOfItemsShowsEachColumnsHighestAndItsGaps) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    DaySource day;
    const int spike = 43210;
    day.v[spike] = 100.0;
    for (int i = 60000; i < 63600; ++i) day.v[static_cast<std::size_t>(i)] = NAN;
    XGraph g(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    g.series.clear();
    XGraph::Series s;
    s.rgb = kWatts;
    s.source = &day;
    g.series.push_back(s);
    g.draw();
    ASSERT_LT(g.item_w(), 1.0);
    Plot a = plot_of(g);
    double lo, hi;
    g.value_range(lo, hi);
    auto row_of = [&](double w) { return a.py + static_cast<int>(a.ph * (hi - w) / (hi - lo)); };
    Pixels p = grab(0, 0, 960, 320);
    // The one item of 100 W reaches the top in its column, nowhere else.
    int x = g.item_x(spike);
    EXPECT_GT(p.count(kWatts, x - 2, row_of(100) - 1, x + 3, row_of(100) + 2), 0);
    EXPECT_EQ(p.count(kWatts, a.px + 30, a.py, x - 3, row_of(75)), 0);  // right of the legend
    EXPECT_EQ(p.count(kWatts, x + 4, a.py, a.px + a.pw, row_of(75)), 0);
    // The flat 50 W elsewhere, and nothing where the readings are missing.
    EXPECT_GT(p.count(kWatts, g.item_x(1000), row_of(50) - 1, g.item_x(1000) + 2, row_of(50) + 2), 0);
    EXPECT_EQ(p.count(kWatts, g.item_x(60300), a.py, g.item_x(63300), a.py + a.ph), 0);
    EXPECT_GT(p.count(kWatts, g.item_x(64000), row_of(50) - 1, g.item_x(64000) + 2, row_of(50) + 2), 0);
}

TEST_F(GraphDraw, AGapBreaksTheLineAndALoneItemIsADot) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g = watts_graph(120);
    std::vector<double>& v = g.series[0].values;
    for (int i = 40; i < 60; ++i) v[static_cast<std::size_t>(i)] = NAN;
    v[50] = 70;  // alone between gaps
    g.draw();
    Plot a = plot_of(g);
    Pixels p = grab(0, 0, 960, 320);
    EXPECT_EQ(p.count(kWatts, g.item_x(39) + 2, a.py, g.item_x(50) - 2, a.py + a.ph), 0);
    EXPECT_EQ(p.count(kWatts, g.item_x(50) + 2, a.py, g.item_x(60) - 2, a.py + a.ph), 0);
    EXPECT_GT(p.count(kWatts, g.item_x(50) - 1, a.py, g.item_x(50) + 1, a.py + a.ph), 0);
    EXPECT_GT(p.count(kWatts, g.item_x(20), a.py, g.item_x(30), a.py + a.ph), 0);
    EXPECT_GT(p.count(kWatts, g.item_x(70), a.py, g.item_x(80), a.py + a.ph), 0);
}

TEST_F(GraphDraw, FlatHugeValuesStillDraw) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XGraph g = watts_graph(10);
    g.series[0].values.assign(10, 1e12);  // padding vanishes: an empty range
    g.draw();
    g.auto_range = false;
    g.range_min = g.range_max = 3;
    g.draw();
    EXPECT_EQ(grab(0, 0, 960, 320).rgb(kX0, kY0 + 100), kStyleLine);
}

}  // namespace
