// A graph drawn again only where its lines, item axis and legend moved: over
// its last drawing, clipped to the plan, it equals the graph drawn whole.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mosskit/draw/card_frame.hpp"
#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/graph_update.hpp"
#include "tests/widgets/widget_window.hpp"

namespace {

using namespace mktest;

constexpr int kX0 = 20, kY0 = 70, kW = 920, kH = 220;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr double kPi = 3.14159265358979;

// A live graph of readings a second apart, as the application's.
struct Case {
    const char* what;
    std::vector<std::vector<double>> series;  // each series' readings
    std::vector<int> patterns;                // each series' stroke
    double view = 120;                        // readings in the live view; 0: all
    std::vector<double> next;                 // each series' next reading
    bool plan = true;                         // drawn in part
    double most = 0;                          // of the graph's pixels drawn again, at most (0: any)
};

std::vector<double> readings(int n, const std::function<double(int)>& f) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(f(i));
    return v;
}

// A wave that repeats every 20 readings: any view of 20 or more has its range.
double wave(int i) { return 60 + 30 * std::sin(2 * kPi * (i % 20) / 20.0); }

class GraphUpdate : public XWidgetTest {
protected:
    XGraph graph(const Case& c) {
        XGraph g(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
        g.series.clear();
        for (std::size_t k = 0; k < c.series.size(); ++k) {
            XGraph::Series s;
            s.name = "card" + std::to_string(k);
            s.rgb = Srgb{200, static_cast<int>(40 + 60 * k), 30};
            s.pattern = c.patterns[k];
            s.values = c.series[k];
            g.series.push_back(s);
        }
        g.value_unit = "W";
        g.default_count = c.view;
        g.item_seconds = [](std::int64_t i) { return 1.7e9 + static_cast<double>(i); };
        return g;
    }
    void white() {
        XSetForeground(display, gc, MKXWhitePixel(display, screen));
        XFillRectangle(display, window, gc, 0, 0, 960, 320);
    }
};

TEST_F(GraphUpdate, ALineThatMovedIsDrawnAgainOnlyWhereItMovedAsTheWholeGraph) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    const std::vector<double> flat(200, 40.0);
    std::vector<double> gaps = readings(200, wave);
    for (int i = 150; i < 170; ++i) gaps[static_cast<std::size_t>(i)] = NAN;
    gaps[160] = 55;  // a dot between gaps
    const Case cases[] = {
        {"a flat line", {flat}, {0}, 120, {40}, true, 0.1},
        {"a wave", {readings(200, wave)}, {0}, 120, {wave(200)}, true},
        {"a dashed wave", {readings(200, wave)}, {1}, 120, {wave(200)}, true},
        {"two thin lines over each other", {readings(200, wave), readings(200, [](int i) { return wave(i + 3); })},
         {2, 3}, 120, {wave(200), wave(203)}, true},
        {"gaps and a dot", {gaps}, {0}, 120, {wave(200)}, true},
        {"more readings than pixels", {readings(3000, wave)}, {0}, 0, {wave(3000)}, true},
        {"a reading above the range", {flat}, {0}, 120, {90}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XGraph g = graph(c);
        white();
        g.draw();
        for (std::size_t k = 0; k < c.next.size(); ++k) g.series[k].values.push_back(c.next[k]);
        XGraphUpdate plan;
        ASSERT_EQ(mk_graph_update(g, plan), c.plan);
        if (!c.plan) continue;
        std::vector<XRectangle> redraw = plan.redraw;
        long area = 0;
        for (const XRectangle& r : redraw) area += long(r.width) * r.height;
        EXPECT_GT(area, 0);
        if (c.most > 0) {
            EXPECT_LE(area, c.most * kW * kH);
        }

        // Red where it draws again, which it draws over.
        XSetForeground(display, gc, kRed);
        XFillRectangles(display, window, gc, redraw.data(), static_cast<int>(redraw.size()));
        {
            xf::CardFrameScope frame(display, window, 960, 680, 0, redraw);
            xf::clip_gc_to_frame(display, gc, nullptr);
            g.draw(plan);
        }
        XSetClipMask(display, gc, None);
        const Pixels part = grab(0, 0, 960, 320);
        white();
        g.draw();
        const Pixels whole = grab(0, 0, 960, 320);
        int differences = 0;
        for (std::size_t i = 0; i < whole.px.size(); ++i) differences += part.px[i] != whole.px[i];
        ASSERT_EQ(part.px.size(), whole.px.size());
        EXPECT_EQ(differences, 0);
        // Drawn whole again, nothing moved.
        EXPECT_TRUE(mk_graph_update(g, plan));
        EXPECT_TRUE(plan.redraw.empty());
    }
}

TEST_F(GraphUpdate, TheCrosshairDrawsTheWholeGraph) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    const Case c{"a wave", {readings(200, wave)}, {0}, 120, {}, true};
    XGraph g = graph(c);
    XGraphUpdate plan;
    EXPECT_FALSE(mk_graph_update(g, plan)) << "nothing drawn yet";
    g.draw();
    EXPECT_TRUE(mk_graph_update(g, plan));
    g.on_motion(kX0 + 400, kY0 + 100);
    EXPECT_FALSE(mk_graph_update(g, plan)) << "its readout follows the readings";
    g.draw();
    g.hover = false;
    EXPECT_FALSE(mk_graph_update(g, plan)) << "it goes";
}

}  // namespace
