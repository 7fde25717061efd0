// The window as a person sees it: it follows its size, a label's text never
// leaves its box nor stays behind, the graph's legend hides no reading and
// its lines stay in the plot, and the selected row stands out in every
// theme. On a private Xvfb on Linux, on the display layer under Wine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/views.hpp"
#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/app_window.hpp"
#include "tests/support/pixels.hpp"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

class WindowLook : public apptest::ThemedWindowTest {
protected:
    // A screen that shows the largest window the tests make.
    static void SetUpTestSuite() {
        session_ = new mktest::XSession(24, 1700, 1100);
        display_ = session_->display();
    }
    // Resizes the window and handles what follows as the event loop does;
    // the size the window then has (Windows may keep it smaller).
    static std::pair<int, int> resize(int width, int height) {
        XResizeWindow(g_display, g_window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(g_display, False);
        drain_events(0);
        XWindowAttributes attrs{};
        XGetWindowAttributes(g_display, g_window, &attrs);
        return {attrs.width, attrs.height};
    }
    static mktest::Pixels window() {
        XSync(g_display, False);
        return mktest::read_window(g_display, g_window);
    }
};

TEST_F(WindowLook, AResizeLaysTheWindowOutAgainAndDrawsTheGraphAcrossIt) {
    open(nullptr);
    apptest::show_example_trace();
    for (const auto& [asked_w, asked_h] : {std::pair{1600, 1000}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(asked_w) + "x" + std::to_string(asked_h));
        const auto [w, h] = resize(asked_w, asked_h);
        ASSERT_GE(w, 640);
        EXPECT_EQ(g_graph->x1, w - 20);
        EXPECT_EQ(g_table->x1, w - 20);
        EXPECT_LE(g_energy_label->y1, h);
        const mktest::Pixels p = window();
        ASSERT_FALSE(p.empty());
        // The plot's frame and the line reach the graph's new right end
        // (the frame is 8 pixels in), and nothing is drawn past it.
        const int mid = (g_graph->y0 + g_graph->y1) / 2;
        EXPECT_NE(p.at(g_graph->x1 - 8, mid), kWhite);
        EXPECT_EQ(p.count_not(Srgb{255, 255, 255}, g_graph->x1 + 1, g_graph->y0, w, g_graph->y1), 0);
        // The example trace's line spans the plot: its pixels near both ends
        // (the last of its 12 readings sits half a slot before the end).
        const unsigned long orange = 0xC8781E;
        const int first = g_graph->item_x(0);
        EXPECT_GT(p.count(orange, first - 3, g_graph->y0 + g_graph->top_margin, first + 4, g_graph->y1), 0);
        EXPECT_GT(p.count(orange, g_graph->x1 - 8 - (g_graph->x1 - g_graph->x0) / 12, g_graph->y0,
                          g_graph->x1 - 8, g_graph->y1), 0);
        // The buttons and the summary are inside the window.
        EXPECT_GT(p.count_not(Srgb{255, 255, 255}, g_refresh_button->x0, g_refresh_button->y0,
                              g_refresh_button->x1, g_refresh_button->y1), 0);
        EXPECT_GT(p.count_not(Srgb{255, 255, 255}, g_summary_label->x0, g_summary_label->y0,
                              g_summary_label->x1, g_summary_label->y1), 0);
    }
}

TEST_F(WindowLook, TheWindowAsksNotToBeMadeSmallerThanItsLayout) {
    open(nullptr);
#if defined(_WIN32)
    // Windows holds the window to its minimum tracking size.
    const auto [w, h] = resize(300, 200);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
#else
    // A window manager reads the minimum from the normal hints.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(g_display, g_window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 640);
    EXPECT_EQ(hints.min_height, 480);
#endif
}

TEST_F(WindowLook, AlternatingSummariesLeaveNothingBeyondTheirBox) {
    for (const char* theme : {"", "nord"}) {
        SCOPED_TRACE(theme);
        open(*theme ? mktest::theme_named(theme) : nullptr);
        const auto [w, h] = resize(640, 480);
        const GtkLabel& s = *g_summary_label;
        const std::string long_text = std::string(200, 'W') + " (rising)";
        const std::string short_text = "voltrace: 3 samples (flat)";
        for (int round = 0; round < 3; ++round) {
            set_label_text(g_summary_label, long_text);
            draw_all();
            set_label_text(g_summary_label, short_text);
            draw_all();
        }
        const mktest::Pixels p = window();
        ASSERT_FALSE(p.empty());
        const Srgb background = mk_theme_active_ref() ? mk_srgb(mk_theme_active_ref()->background) : Srgb{255, 255, 255};
        // Right of the short text's end, and right of the box: background only.
        const SStyle style = g_styles->resolve("");
        const int text_end = s.x0 + 40 + xf::text_width_cached(style.font, short_text);
        EXPECT_EQ(p.count_not(background, text_end, s.y0, w, s.y1), 0);
        // The long text, drawn alone, ends inside the box in an ellipsis.
        set_label_text(g_summary_label, long_text);
        draw_all();
        const mktest::Pixels q = window();
        EXPECT_GT(q.count_not(background, s.x1 - 60, s.y0, s.x1, s.y1), 0);
        EXPECT_EQ(q.count_not(background, s.x1, s.y0, w, s.y1), 0);
        window_.reset();
        apptest::reset_app_state();
        mk_theme_active_ref() = nullptr;
    }
}

// n GPUs of readings readings each: GPU k level at 20 + 22k W, its first three
// readings 10 W higher (a peak at the start, under the plot's top-left
// corner, where a legend drawn over the plot would hide it) and its last
// three 6 W higher.
std::vector<apptest::ShownGpu> levelled_gpus(int n, int readings) {
    std::vector<apptest::ShownGpu> gpus;
    for (int k = 0; k < n; ++k) {
        const double level = 20 + 22 * k;
        apptest::ShownGpu g{"card" + std::to_string(k) + " NVIDIA GeForce RTX 4090 Laptop GPU", {}};
        for (int i = 0; i < readings; ++i) g.watts.push_back(level + (i < 3 ? 10 : i >= readings - 3 ? 6 : 0));
        gpus.push_back(std::move(g));
    }
    return gpus;
}

// Window y of value v in the graph's last frame.
int value_y(double v) {
    double lo = 0, hi = 0;
    g_graph->value_range(lo, hi);
    const XRectangle plot = g_graph->plot_box();
    return plot.y + static_cast<int>(plot.height * (hi - v) / (hi - lo));
}

Srgb text_colour() { return mk_theme_active_ref() ? mk_srgb(mk_theme_active_ref()->foreground) : Srgb{20, 20, 20}; }

// With 1, 6 and 12 GPUs the legend sits beside the plot (a single GPU's above
// it), never over it nor past the graph, and every line's first and last
// readings show.
TEST_F(WindowLook, TheLegendHidesNoReadingAndStaysBesideThePlot) {
    constexpr int kReadings = 30;
    for (const char* theme : {"", "tokyo-night"}) {
        for (int n : {1, 6, 12}) {
            SCOPED_TRACE(std::string(theme) + " with " + std::to_string(n) + " GPUs");
            open(*theme ? mktest::theme_named(theme) : nullptr);
            apply_snapshot(g_view, apptest::shown_gpus(levelled_gpus(n, kReadings)));
            draw_all();
            const mktest::Pixels p = window();
            ASSERT_FALSE(p.empty());
            ASSERT_EQ(g_graph->series.size(), static_cast<std::size_t>(n));
            const XRectangle plot = g_graph->plot_box();
            const int plot_right = plot.x + plot.width;
            for (int k = 0; k < n; ++k) {
                SCOPED_TRACE("GPU " + std::to_string(k));
                const Srgb c = g_graph->series[static_cast<std::size_t>(k)].rgb;
                const double level = 20 + 22 * k;
                // The ends are flat for three readings: the line's pixels there,
                // within a dash's length of the reading (GPUs past eight are dashed).
                const int first_x = g_graph->item_x(0), last_x = g_graph->item_x(kReadings - 1);
                const int first_y = value_y(level + 10), last_y = value_y(level + 6);
                EXPECT_GT(p.count(c, first_x, first_y - 3, first_x + 7, first_y + 4), 0) << "first reading";
                EXPECT_GT(p.count(c, last_x - 6, last_y - 3, last_x + 1, last_y + 4), 0) << "last reading";
                // Its legend entry: above the plot for one GPU, in the strip right
                // of it for several (as many as its height holds: six at least).
                if (n == 1) {
                    EXPECT_GT(p.count(c, plot.x, g_graph->y0, plot_right, plot.y), 0);
                } else if (k < 6) {
                    EXPECT_GT(p.count(c, plot_right + 1, plot.y, g_graph->x1, g_graph->y1), 0);
                }
                // Nothing of the line colours on the list below.
                EXPECT_EQ(p.count(c, g_table->x0, g_table->y0, g_table->x1, g_table->y1), 0);
            }
            // No legend text over the plot.
            EXPECT_EQ(p.count(text_colour(), plot.x + 1, plot.y + 1, plot_right, plot.y + plot.height), 0);
            window_.reset();
            apptest::reset_app_state();
        }
    }
}

// Zoomed with the wheel, dragged and panned with the keys, hovered at its
// edges: no pixel of a line (or of the reading the crosshair marks) outside
// the plot, but the legend's strokes.
TEST_F(WindowLook, LinesStayInsideThePlotWhenZoomedAndPanned) {
    auto event = [](int type, int x, int y, unsigned button) {
        XEvent e{};
        e.type = type;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        if (type == MotionNotify) {
            e.xmotion.x = x;
            e.xmotion.y = y;
        }
        dispatch_event(e, 0);
    };
    for (const char* theme : {"", "nord"}) {
        SCOPED_TRACE(theme);
        open(*theme ? mktest::theme_named(theme) : nullptr);
        // Six GPUs swinging across the whole range from one reading to the next.
        std::vector<apptest::ShownGpu> gpus;
        for (int k = 0; k < 6; ++k) {
            apptest::ShownGpu g{"card" + std::to_string(k), {}};
            for (int i = 0; i < 80; ++i) g.watts.push_back((i + k) % 2 ? 300 - 7 * k : 10 + 5 * k);
            gpus.push_back(std::move(g));
        }
        apply_snapshot(g_view, apptest::shown_gpus(gpus));
        draw_all();
        const XGraph& g = *g_graph;
        const int mid_y = (g.y0 + g.y1) / 2;
        auto steps = std::vector<std::pair<std::string, std::function<void()>>>{
            {"zoomed in at the left", [&] { for (int i = 0; i < 6; ++i) event(ButtonPress, g.x0 + 90, mid_y, 4); }},
            {"dragged", [&] {
                 event(ButtonPress, g.x0 + 300, mid_y, 1);
                 event(MotionNotify, g.x0 + 163, mid_y, 0);
                 event(ButtonRelease, g.x0 + 163, mid_y, 1);
             }},
            {"hovered at the left edge", [&] { event(MotionNotify, g.plot_box().x + 1, g.plot_box().y + 2, 0); }},
            {"hovered at the bottom right", [&] {
                 const XRectangle b = g.plot_box();
                 event(MotionNotify, b.x + b.width - 1, b.y + b.height - 1, 0);
             }},
            {"panned right", [&] { route_key(XK_Right, "", 0); }},
            {"zoomed in at the right", [&] { for (int i = 0; i < 3; ++i) event(ButtonPress, g.x1 - 150, mid_y, 4); }},
            {"panned left", [&] { route_key(XK_Left, "", 0); }},
        };
        for (const auto& [what, step] : steps) {
            step();
            SCOPED_TRACE(what + ", view from " + std::to_string(g.view_start));
            draw_all();
            const mktest::Pixels p = window();
            ASSERT_FALSE(p.empty());
            const XRectangle plot = g.plot_box();
            const int right = plot.x + plot.width, bottom = plot.y + plot.height;
            const int stroke = right + 8 + 8;  // the legend entries' strokes: 18 pixels from here
            for (const XGraph::Series& s : g.series) {
                const int outside = p.count(s.rgb, g.x0, g.y0, g.x1 + 1, g.y1 + 1) -
                                    p.count(s.rgb, plot.x, plot.y, right + 1, bottom + 1) -
                                    p.count(s.rgb, stroke, plot.y, stroke + 19, g.y1);
                EXPECT_EQ(outside, 0) << s.name;
            }
        }
        EXPECT_LT(g.visible_count(), 40);  // the view did zoom
        EXPECT_GT(g.view_start, 0.0);      // and was moved off the first reading
        window_.reset();
        apptest::reset_app_state();
    }
}

TEST_F(WindowLook, TheSelectedRowStandsOutInEveryTheme) {
    for (const MkTheme& theme : kMkThemes) {
        SCOPED_TRACE(theme.id);
        open(&theme);
        apptest::show_example_trace();
        g_table->top = 0;  // the list followed the newest rows
        g_table->selected = 2;
        draw_all();
        const mktest::Pixels p = window();
        ASSERT_FALSE(p.empty());
        const TListView& t = *g_table;
        const int x = t.x1 - 12;  // past every cell's text
        auto row_pixel = [&](int row) {
            const Srgb c = p.rgb(x, t.y0 + t.header_h + 2 + row * t.row_h + t.row_h / 2);
            return Rgb8{static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                        static_cast<std::uint8_t>(c.b)};
        };
        const Rgb8 selected = row_pixel(2);
        for (int other : {1, 3}) {
            EXPECT_GE(mk_contrast_ratio(selected, row_pixel(other)), kMkSelectionContrast)
                << "row " << other;
        }
        window_.reset();
        apptest::reset_app_state();
    }
}

}  // namespace
