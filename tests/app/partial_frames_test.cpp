// Frames of what changed: a frame that draws only the widgets a reading, an
// event or a resize marked equals, pixel for pixel, the whole frame drawn
// after it, shows every pixel that changed and leaves the rest of the window
// alone; in every theme and without one. On a private Xvfb on Linux, on the
// display layer under Wine. And the plan of such a frame, pure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/frame_plan.hpp"
#include "app/input.hpp"
#include "app/views.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/graph_update.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/label_update.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/app_window.hpp"
#include "tests/support/pixels.hpp"

namespace {

constexpr std::uint32_t kRed = 0xFF0000;

XRectangle rect(int x, int y, int w, int h) {
    return XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                      static_cast<unsigned short>(h)};
}

bool same(const XRectangle& a, const XRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

Marks marked(std::initializer_list<Mark> ms) {
    Marks m;
    for (Mark k : ms) m.mark(k);
    return m;
}

// Nine places as the window's: labels above, the graph, the list (opaque),
// three buttons, two labels below; the graph's shadow reaches into the list.
std::vector<WidgetPlace> window_places() {
    std::vector<WidgetPlace> p(kMarkCount);
    p[0].box = rect(20, 12, 921, 27);
    p[1].box = rect(20, 40, 921, 27);
    p[2].box = rect(20, 70, 921, 221);
    p[2].reach = {rect(12, 68, 937, 237)};
    p[3].box = rect(20, 300, 921, 231);
    p[3].opaque = true;
    p[3].fill = rect(20, 300, 920, 230);
    p[3].reach = {rect(20, 299, 100, 36)};
    p[4].box = rect(20, 545, 121, 35);
    p[4].reach = {rect(12, 543, 137, 51)};
    p[5].box = rect(160, 545, 121, 35);
    p[6].box = rect(300, 545, 181, 35);
    p[7].box = rect(20, 600, 921, 29);
    p[8].box = rect(20, 628, 921, 27);
    return p;
}

TEST(FramePlan, TheDamageIsTheMarkedBoxesInsideTheWindowMergedWhereTheyMeet) {
    const std::vector<WidgetPlace> places = window_places();
    struct Case {
        const char* what;
        Marks marks;
        int width, height;
        std::vector<XRectangle> expected;
    };
    const Case cases[] = {
        {"nothing", Marks{}, 960, 680, {}},
        {"the graph", marked({Mark::graph}), 960, 680, {rect(20, 70, 921, 221)}},
        {"a reading", marked({Mark::graph, Mark::table, Mark::summary, Mark::energy}), 960, 680,
         {rect(20, 70, 921, 221), rect(20, 300, 921, 231), rect(20, 600, 921, 55)}},
        {"cut to the window", marked({Mark::energy}), 600, 640, {rect(20, 628, 580, 12)}},
        {"outside the window", marked({Mark::energy}), 600, 620, {}},
        {"everything", Marks::all(), 960, 680,
         {rect(20, 12, 921, 27), rect(20, 40, 921, 27), rect(20, 70, 921, 221), rect(20, 300, 921, 231),
          rect(20, 545, 121, 35), rect(160, 545, 121, 35), rect(300, 545, 181, 35), rect(20, 600, 921, 55)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<XRectangle> got = damage_of(marked_boxes(c.marks, places), c.width, c.height);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same(got[i], c.expected[i])) << i << ": " << got[i].x << "," << got[i].y << " "
                                                     << got[i].width << "x" << got[i].height;
    }
}

TEST(FramePlan, AWidgetIsDrawnWhereItReachesIntoTheDamageUncoveredByALaterOpaqueOne) {
    const std::vector<WidgetPlace> places = window_places();
    struct Case {
        const char* what;
        std::vector<XRectangle> damage;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        // The graph's shadow in the list's top rows is covered by the list's fill.
        {"the list's fill", {rect(20, 300, 920, 230)}, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
        // Beside the list's fill (its box's last column) the shadow still shows.
        {"the list's last column and row", {rect(940, 300, 1, 5)}, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
        // The list's header shadow one row above it: the gap between graph and list.
        {"the gap", {rect(30, 299, 10, 1)}, {0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {"the graph", {rect(20, 70, 921, 221)}, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"Refresh and its shadow", {rect(12, 543, 137, 51)}, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"two places", {rect(20, 40, 921, 27), rect(20, 600, 921, 55)}, {0, 1, 0, 0, 0, 0, 0, 1, 1}},
        {"none", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<bool> got = widgets_to_draw(c.damage, places);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(FramePlan, TheBackgroundIsRestoredOnlyWhereNothingDrawnPaintsWhole) {
    // The area of what is left, and that it lies in the rectangles and
    // outside every cover, pixel by pixel on a small grid.
    struct Case {
        const char* what;
        std::vector<XRectangle> rects, covers;
        long left;  // pixels
    };
    const Case cases[] = {
        {"no covers", {rect(0, 0, 10, 10)}, {}, 100},
        {"a cover inside: a frame around it", {rect(0, 0, 10, 10)}, {rect(3, 2, 4, 5)}, 80},
        {"a cover over everything", {rect(2, 2, 5, 5)}, {rect(0, 0, 10, 10)}, 0},
        {"a cover beside", {rect(0, 0, 4, 4)}, {rect(4, 0, 4, 4)}, 16},
        {"a cover across", {rect(0, 0, 10, 10)}, {rect(-5, 4, 20, 2)}, 80},
        {"two covers, two rects", {rect(0, 0, 10, 10), rect(12, 0, 6, 6)},
         {rect(0, 0, 10, 3), rect(8, 0, 8, 20)}, 56 + 12},
        {"covers that overlap", {rect(0, 0, 10, 10)}, {rect(0, 0, 6, 6), rect(4, 4, 6, 6)}, 100 - 36 - 36 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<XRectangle> got = uncovered(c.rects, c.covers);
        long area = 0;
        for (const XRectangle& r : got) area += long(r.width) * r.height;
        EXPECT_EQ(area, c.left);
        auto in = [](const XRectangle& r, int x, int y) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        };
        for (int y = -2; y < 22; ++y)
            for (int x = -6; x < 22; ++x) {
                int hits = 0;
                for (const XRectangle& r : got) hits += in(r, x, y);
                bool wanted = false, covered = false;
                for (const XRectangle& r : c.rects) wanted = wanted || in(r, x, y);
                for (const XRectangle& r : c.covers) covered = covered || in(r, x, y);
                EXPECT_EQ(hits, wanted && !covered ? 1 : 0) << x << "," << y;
            }
    }
}

// One kind of change, made the way the program makes it; returns what it marked.
struct Change {
    const char* what;
    std::function<Marks()> make;
};

Marks events(std::vector<XEvent> list) {
    Marks marks;
    for (XEvent& e : list) dispatch_event(e, 0, marks);
    return marks;
}

// The next reading of every GPU shown, as the sampler hands it over.
Marks next_reading(double watts) {
    Snapshot s;
    s.have_gpu = s.sampling = true;
    s.gpus = g_view.gpus;
    const std::int64_t tick = g_view.history.end();
    s.ticks.push_back(TickBegun{tick, static_cast<double>(tick)});
    for (std::size_t k = 0; k < s.gpus.size(); ++k) {
        const double w = watts + 20.0 * static_cast<double>(k);
        s.readings.push_back(GpuReading{k, tick, w});
        s.gpus[k].last_w = w;
        s.gpus[k].max_w = std::max(s.gpus[k].max_w, w);
    }
    return apply_snapshot(g_view, s);
}

// A tick that brought no reading: its row shows no watts and no bar.
Marks next_gap() {
    Snapshot s;
    s.have_gpu = s.sampling = true;
    s.gpus = g_view.gpus;
    const std::int64_t tick = g_view.history.end();
    s.ticks.push_back(TickBegun{tick, static_cast<double>(tick)});
    return apply_snapshot(g_view, s);
}

Marks status_text(const std::string& text) {
    Snapshot s;
    s.have_gpu = s.sampling = true;
    s.gpus = g_view.gpus;
    s.status = text;
    return apply_snapshot(g_view, s);
}

class PartialFrames : public apptest::ThemedWindowTest {
protected:
    // The window in the theme with readings of gpus GPUs, its scene drawn.
    void open_window(const MkTheme* theme, std::size_t gpus, int readings = 120) {
        open_exposed(theme);
        std::vector<apptest::ShownGpu> shown;
        for (std::size_t k = 0; k < gpus; ++k) {
            std::vector<double> watts;
            for (int i = 0; i < readings; ++i) watts.push_back(80 + 20.0 * k + 40 * std::sin(i * 0.21 + k));
            shown.push_back({"card" + std::to_string(k) + " amdgpu", watts, k == 0 ? 250.0 : 0.0});
        }
        apply_snapshot(g_view, apptest::shown_gpus(shown));
        draw_all();
        XSync(g_display, False);
    }

    static mktest::Pixels window() {
        XSync(g_display, False);
        return mktest::read_window(g_display, g_window);
    }
    static mktest::Pixels scene() {
        XSync(g_display, False);
        const xf::RetainedScene& s = xf::retained_scene();
        return mktest::read_pixels(g_display, s.pixmap, 0, 0, s.width, s.height);
    }
    static void paint_window_red() {
        GC gc = XCreateGC(g_display, g_window, 0, nullptr);
        XSetForeground(g_display, gc, kRed);
        XFillRectangle(g_display, g_window, gc, 0, 0, 4000, 4000);
        XFreeGC(g_display, gc);
        XSync(g_display, False);
    }

    // Red in the scene over the boxes of the marked widgets but the list
    // (whose rows a reading moves within the scene), and for a graph whose
    // lines only moved over where it is to draw again: a partial frame draws
    // every pixel of those again, whatever was there.
    static void paint_marked_red_in_scene(const Marks& marks) {
        const xf::RetainedScene& s = xf::retained_scene();
        GC gc = XCreateGC(g_display, s.pixmap, 0, nullptr);
        XSetForeground(g_display, gc, kRed);
        auto paint = [&](const auto* w, Mark m) {
            if (w && marks.has(m))
                XFillRectangle(g_display, s.pixmap, gc, w->x0, w->y0, static_cast<unsigned>(w->x1 - w->x0 + 1),
                               static_cast<unsigned>(w->y1 - w->y0 + 1));
        };
        // A label in the look it had over where its lines changed.
        auto paint_label = [&](const GtkLabel* label, Mark m) {
            XLabelUpdate plan;
            if (label && marks.has(m) && !marks.whole && mk_label_update(*label, plan)) {
                if (!plan.redraw.empty())
                    XFillRectangles(g_display, s.pixmap, gc, plan.redraw.data(), static_cast<int>(plan.redraw.size()));
            } else {
                paint(label, m);
            }
        };
        paint_label(g_title_label, Mark::title);
        paint_label(g_status_label, Mark::status);
        XGraphUpdate plan;
        if (g_graph && marks.has(Mark::graph) && !marks.whole && mk_graph_update(*g_graph, plan)) {
            if (!plan.redraw.empty())
                XFillRectangles(g_display, s.pixmap, gc, plan.redraw.data(), static_cast<int>(plan.redraw.size()));
        } else {
            paint(g_graph, Mark::graph);
        }
        paint(g_refresh_button, Mark::refresh);
        paint(g_stop_button, Mark::stop);
        paint(g_mock_button, Mark::mock);
        paint_label(g_summary_label, Mark::summary);
        paint_label(g_energy_label, Mark::energy);
        XFreeGC(g_display, gc);
    }

    // The change drawn as the loop draws it, over a window painted red behind
    // the program's back, against the whole frame drawn right after.
    void check(const Change& change) {
        SCOPED_TRACE(change.what);
        const mktest::Pixels before = scene();
        paint_window_red();
        const Marks marks = change.make();
        paint_marked_red_in_scene(marks);
        draw_marked(marks);
        const mktest::Pixels shown = window();
        const mktest::Pixels partial = scene();
        draw_all();
        const mktest::Pixels whole = window();
        ASSERT_FALSE(whole.empty());
        ASSERT_EQ(partial.px.size(), whole.px.size());
        int differences = 0, red = 0, hidden = 0, wrong = 0;
        for (std::size_t i = 0; i < whole.px.size(); ++i) {
            differences += partial.px[i] != whole.px[i];
            red += shown.px[i] == kRed && whole.px[i] != kRed;
            // What changed is on the screen; nothing else but the red is.
            if (before.px.size() == whole.px.size() && before.px[i] != whole.px[i] && shown.px[i] != whole.px[i])
                ++hidden;
            wrong += shown.px[i] != whole.px[i] && shown.px[i] != kRed;
        }
        EXPECT_EQ(differences, 0) << "the scene after the partial frame is the whole frame";
        EXPECT_EQ(hidden, 0) << "every pixel that changed is shown";
        EXPECT_EQ(wrong, 0) << "the window shows the frame or what it showed before";
        if (!marks.whole) {
            EXPECT_GT(red, 0) << "a partial frame shows only what changed";
        }
    }

    std::vector<Change> changes() {
        const int row = g_table->report_row_top(3) + 5;
        return {
            {"a reading", [] { return next_reading(95); }},
            {"a second reading", [] { return next_reading(140); }},
            {"a status text", [] { return status_text("voltrace: looking for GPUs"); }},
            {"a status text too long for its line",
             [] { return status_text("voltrace: looking for GPUs on " + std::string(300, 'x')); }},
            {"the crosshair", [] { return events({apptest::pointer_event(MotionNotify, 400, 150)}); }},
            {"the crosshair moved", [] { return events({apptest::pointer_event(MotionNotify, 610, 210)}); }},
            {"a reading under the crosshair", [] { return next_reading(60); }},
            {"the pointer off the plot", [] { return events({apptest::pointer_event(MotionNotify, 500, 450)}); }},
            {"a zoom", [] { return events({apptest::pointer_event(ButtonPress, 500, 150, 4)}); }},
            {"a pan",
             [] {
                 return events({apptest::pointer_event(ButtonPress, 600, 150, 1), apptest::pointer_event(MotionNotify, 520, 150),
                                apptest::pointer_event(ButtonRelease, 520, 150, 1)});
             }},
            {"a reading while zoomed", [] { return next_reading(120); }},
            {"a row chosen",
             [row] {
                 return events({apptest::pointer_event(ButtonPress, 300, row, 1), apptest::pointer_event(ButtonRelease, 300, row, 1)});
             }},
            {"the list scrolled", [] { return events({apptest::pointer_event(ButtonPress, 300, 400, 4)}); }},
            {"a reading with a row chosen", [] { return next_reading(75); }},
            {"Stop held down", [] { return events({apptest::pointer_event(ButtonPress, 200, 560, 1)}); }},
            {"Stop let go", [] { return events({apptest::pointer_event(ButtonRelease, 200, 560, 1)}); }},
            // The chosen row stays; the wheel, which takes no focus, moves the
            // rows under it.
            {"the list scrolled down", [] { return events({apptest::pointer_event(ButtonPress, 300, 400, 5)}); }},
            {"a reading after the list scrolled", [] { return next_reading(110); }},
            {"a resize",
             [] {
                 XResizeWindow(g_display, g_window, 800, 600);
                 XSync(g_display, False);
                 Marks marks;
                 while (XPending(g_display)) {
                     XEvent e;
                     XNextEvent(g_display, &e);
                     if (e.type != Expose) dispatch_event(e, 0, marks);
                 }
                 return marks;
             }},
            {"a reading after the resize", [] { return next_reading(90); }},
        };
    }

};

TEST_F(PartialFrames, EveryKindOfChangeDrawsAsTheWholeFrameInEveryTheme) {
    std::vector<const MkTheme*> themes{nullptr};
    for (const MkTheme& t : kMkThemes) themes.push_back(&t);
    for (const MkTheme* theme : themes) {
        for (std::size_t gpus : {std::size_t{1}, std::size_t{3}}) {
            if (gpus > 1 && theme && std::string(theme->id) != "nord") continue;
            SCOPED_TRACE(std::string(theme ? theme->id : "no theme") + ", " + std::to_string(gpus) + " GPUs");
            open_window(theme, gpus);
            for (const Change& change : changes()) check(change);
        }
    }
}

// A list not yet full takes the new rows below the others.
TEST_F(PartialFrames, TheFirstReadingsDrawAsTheWholeFrame) {
    for (const char* id : {"", "nord"}) {
        SCOPED_TRACE(id);
        open_window(*id ? mktest::theme_named(id) : nullptr, 1, 2);
        for (double watts : {90.0, 130.0, 70.0}) check({"a reading", [watts] { return next_reading(watts); }});
    }
}

// A running window draws frame after frame of what changed, each going by
// what the last one drew: after a dozen readings it shows the whole frame.
// Two ticks of every three bring none, so that the rows a frame drew last
// time are often shorter than rows that only moved.
TEST_F(PartialFrames, ReadingsInARowDrawAsTheWholeFrame) {
    for (const char* id : {"", "nord"}) {
        SCOPED_TRACE(id);
        open_window(*id ? mktest::theme_named(id) : nullptr, 1);
        for (int i = 0; i < 24; ++i) draw_marked(i % 3 == 0 ? next_reading(80 + 60 * std::sin(i * 1.3)) : next_gap());
        const mktest::Pixels partial = scene(), shown = window();
        draw_all();
        const mktest::Pixels whole = window();
        ASSERT_FALSE(whole.empty());
        ASSERT_EQ(partial.px.size(), whole.px.size());
        ASSERT_EQ(shown.px.size(), whole.px.size());
        int in_scene = 0, on_screen = 0;
        for (std::size_t k = 0; k < whole.px.size(); ++k) {
            in_scene += partial.px[k] != whole.px[k];
            on_screen += shown.px[k] != whole.px[k];
        }
        EXPECT_EQ(in_scene, 0);
        EXPECT_EQ(on_screen, 0);
    }
}

TEST_F(PartialFrames, AnExposureIsServedFromTheScene) {
    for (const char* id : {"", "nord"}) {
        SCOPED_TRACE(id);
        open_window(*id ? mktest::theme_named(id) : nullptr, 1);
        next_reading(100);
        draw_marked(marked({Mark::graph, Mark::table}));
        const mktest::Pixels drawn = window();
        paint_window_red();
        const int frames = frame_count();
        on_expose(0, 0, 960, 680);
        EXPECT_EQ(frame_count(), frames) << "no widget drawn";
        const mktest::Pixels exposed = window();
        ASSERT_FALSE(exposed.empty());
        EXPECT_TRUE(exposed.px == drawn.px);
    }
}

// A pointer that moves over the list or the buttons changes nothing the
// graph shows, until it was over the plot.
TEST_F(PartialFrames, PointerMotionMarksTheGraphOnlyWhenItsCrosshairShowsOrShowed) {
    open_window(nullptr, 1);
    struct Case {
        int x, y;
        bool graph;
    };
    const Case cases[] = {{500, 450, false}, {200, 560, false}, {400, 150, true}, {410, 160, true},
                          {500, 450, true}, {520, 460, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const Marks m = events({apptest::pointer_event(MotionNotify, c.x, c.y)});
        EXPECT_EQ(m.has(Mark::graph), c.graph);
        EXPECT_FALSE(m.has(Mark::table));
    }
}

}  // namespace
