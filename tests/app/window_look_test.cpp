// The window as a person sees it: it follows its size, a label's text never
// leaves its box nor stays behind, and the selected row stands out in every
// theme. On a private Xvfb on Linux, on the display layer under Wine.
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/frame.hpp"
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
#if !defined(_WIN32)
    // A screen that shows the largest window the tests make.
    static void SetUpTestSuite() {
        apptest::report_x_errors_as_failures();
        xvfb_ = new mktest::PrivateXvfb(24, 1700, 1100);
        if (xvfb_->ok()) display_ = XOpenDisplay(xvfb_->name().c_str());
    }
#endif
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
        open(*theme ? apptest::theme_named(theme) : nullptr);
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
        const Srgb background = g_theme ? mk_srgb(g_theme->background) : Srgb{255, 255, 255};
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
        g_theme = nullptr;
        mk_theme_active_ref() = nullptr;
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
