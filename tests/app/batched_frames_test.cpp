// Frames as the event loop draws them: a burst of queued input costs one
// frame that shows what drawing after every event would have shown, and a
// themed frame put from the kept card pixels equals one blended afresh. On
// a private Xvfb on Linux, on the display layer's own screen under Wine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/views.hpp"
#include "mosskit/draw/card_frame.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/app_window.hpp"
#include "tests/support/pixels.hpp"

namespace {

using mktest::theme_named;

constexpr int kWidth = 960;  // pixels, the window's default size
constexpr int kHeight = 680;

// The window's pixels once everything drawn has arrived.
std::vector<std::uint32_t> window_pixels(int width, int height) {
    XSync(g_display, False);
    return mktest::read_pixels(g_display, g_window, 0, 0, width, height).px;
}

// Where two pictures first differ, for the failure message.
std::string first_difference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "first at " + std::to_string(i % width) + "," + std::to_string(i / width);
    return "none";
}

void paint_window(unsigned long pixel) {
    GC gc = XCreateGC(g_display, g_window, 0, nullptr);
    XSetForeground(g_display, gc, pixel);
    XFillRectangle(g_display, g_window, gc, 0, 0, 2000, 2000);
    XFreeGC(g_display, gc);
}

// Zooming in with the wheel, a drag that pans, pointer motion over the plot
// and a press on Stop released off it: every kind of state the pointer
// changes, ending with the crosshair at the last motion.
std::vector<XEvent> pointer_burst() {
    std::vector<XEvent> events;
    for (int i = 0; i < 3; ++i) events.push_back(apptest::pointer_event(ButtonPress, 500, 150, 4));
    events.push_back(apptest::pointer_event(ButtonPress, 600, 150, 1));
    for (int i = 0; i < 60; ++i) events.push_back(apptest::pointer_event(MotionNotify, 600 - 3 * i, 150 + i % 7));
    events.push_back(apptest::pointer_event(ButtonRelease, 420, 156, 1));
    events.push_back(apptest::pointer_event(ButtonPress, 200, 560, 1));
    events.push_back(apptest::pointer_event(MotionNotify, 230, 600));
    events.push_back(apptest::pointer_event(ButtonRelease, 230, 600, 1));
    for (int i = 0; i < 200; ++i)
        events.push_back(apptest::pointer_event(MotionNotify, 80 + (i * 7) % 840, 90 + (i * 3) % 180));
    events.push_back(apptest::pointer_event(MotionNotify, 333, 177));
    return events;
}

class BatchedFrames : public apptest::ThemedWindowTest {
protected:
    // A fresh main window in the theme (null: none) showing 120 readings, its
    // first exposure answered as the loop does.
    void open_window(const MkTheme* theme) {
        open_exposed(theme);
        std::vector<double> watts;
        for (int i = 0; i < 120; ++i) watts.push_back(80 + 40 * std::sin(i * 0.21));
        Snapshot s = apptest::shown_gpus({{"nvidia-smi", watts}});
        s.gpus[0].min_w = 40;
        s.gpus[0].max_w = 120;
        s.gpus[0].bar_scale_w = 120;
        apply_snapshot(g_view, s);
        draw_all();
    }

    void queue(const std::vector<XEvent>& events) {
        for (XEvent e : events) XSendEvent(g_display, g_window, False, 0, &e);
        XSync(g_display, False);  // all of them are in the client's queue now
    }
};

TEST_F(BatchedFrames, ABurstOfMotionDrawsAtMostTwoFramesShowingTheLastMotion) {
    for (const char* theme : {"", "nord"}) {
        SCOPED_TRACE(std::string("theme '") + theme + "'");
        std::vector<XEvent> motion;
        for (int i = 0; i < 500; ++i)
            motion.push_back(apptest::pointer_event(MotionNotify, 80 + (i * 7) % 840, 90 + (i * 3) % 180));

        open_window(theme_named(theme));
        const std::vector<std::uint32_t> still = window_pixels(kWidth, kHeight);
        queue(motion);
        ASSERT_GE(XPending(g_display), static_cast<int>(motion.size()));
        const int frames = frame_count();
        EXPECT_TRUE(drain_events(0));
        EXPECT_GE(frame_count() - frames, 1);
        EXPECT_LE(frame_count() - frames, 2);
        const std::vector<std::uint32_t> burst = window_pixels(kWidth, kHeight);

        open_window(theme_named(theme));
        queue({motion.back()});
        EXPECT_TRUE(drain_events(0));
        const std::vector<std::uint32_t> last_alone = window_pixels(kWidth, kHeight);
        ASSERT_FALSE(burst.empty());
        EXPECT_NE(burst, still) << "the crosshair should show";
        EXPECT_TRUE(burst == last_alone) << "differences: " << first_difference(burst, last_alone, kWidth);
    }
}

TEST_F(BatchedFrames, AMixedBurstEndsAsDrawingAfterEveryEventDid) {
    for (const char* theme : {"", "nord"}) {
        SCOPED_TRACE(std::string("theme '") + theme + "'");
        const std::vector<XEvent> burst = pointer_burst();

        // As the loop drew before: a frame after every event that asked for one.
        open_window(theme_named(theme));
        for (XEvent e : burst)
            if (dispatch_event(e, 0) == EventAction::redraw) draw_all();
        const std::vector<std::uint32_t> each = window_pixels(kWidth, kHeight);
        const double zoomed = g_graph->view_count, panned = g_graph->view_start;

        open_window(theme_named(theme));
        queue(burst);
        const int frames = frame_count();
        EXPECT_TRUE(drain_events(0));
        EXPECT_LE(frame_count() - frames, 2);
        EXPECT_LT(zoomed, 120) << "the wheel should have zoomed in";
        EXPECT_GT(panned, 0) << "the drag should have panned";
        EXPECT_EQ(g_graph->view_count, zoomed);
        EXPECT_EQ(g_graph->view_start, panned);
        const std::vector<std::uint32_t> batched = window_pixels(kWidth, kHeight);
        ASSERT_FALSE(batched.empty());
        EXPECT_TRUE(batched == each) << "differences: " << first_difference(batched, each, kWidth);
    }
}

// Each theme with cards, then the same window after a resize: the frame put
// from the kept card pixels equals the one that read the window back.
TEST_F(BatchedFrames, AWarmCardFrameEqualsAColdOneInEveryThemeAndAfterAResize) {
    int themes_with_cards = 0;
    for (const MkTheme& theme : kMkThemes) {
        mk_apply_design(&theme);
        if (!xf::design_ref().enabled) continue;
        ++themes_with_cards;
        SCOPED_TRACE(theme.id);
        open_window(&theme);
        g_graph->hover = true;
        g_graph->hover_x = 500;
        g_graph->hover_y = 160;
        for (const auto& [width, height] : {std::pair{kWidth, kHeight}, std::pair{800, 600}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            XResizeWindow(g_display, g_window, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XSync(g_display, False);

            xf::forget_finished_cards(g_display);
            paint_window(0xFF0000);
            const int hits = xf::finished_hits(), misses = xf::finished_misses();
            draw_all();
            const std::vector<std::uint32_t> cold = window_pixels(width, height);
            EXPECT_EQ(xf::finished_hits(), hits);
            EXPECT_GT(xf::finished_misses(), misses);

            paint_window(0xFF0000);
            draw_all();
            const std::vector<std::uint32_t> warm = window_pixels(width, height);
            EXPECT_GT(xf::finished_hits(), hits);
            EXPECT_EQ(xf::finished_misses() - misses, xf::finished_hits() - hits)
                << "every card of the warm frame is put from the kept pixels";
            ASSERT_FALSE(cold.empty());
            EXPECT_TRUE(warm == cold) << "differences: " << first_difference(warm, cold, width);
        }
        // An exposure (the window was partly hidden) reads the cards back again.
        const int misses = xf::finished_misses();
        on_expose(0, 0, 800, 600);
        draw_all();
        EXPECT_GT(xf::finished_misses(), misses);
    }
    EXPECT_GE(themes_with_cards, 2);
}

// In the list modes the selection is filled under the item boxes; a kept box
// must not be put over a selection that moved.
TEST_F(BatchedFrames, KeptCardsFollowWhatIsDrawnUnderThem) {
    open_window(theme_named("nord"));
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("view mode " + std::to_string(mode));
        g_table->view_mode = mode;
        g_table->selected = 0;
        draw_all();
        draw_all();
        g_table->selected = 1;
        draw_all();
        const std::vector<std::uint32_t> after_move = window_pixels(kWidth, kHeight);
        xf::forget_finished_cards(g_display);
        draw_all();
        const std::vector<std::uint32_t> cold = window_pixels(kWidth, kHeight);
        ASSERT_FALSE(cold.empty());
        EXPECT_TRUE(after_move == cold) << "differences: " << first_difference(after_move, cold, kWidth);
    }
}

// Kept cards live in pixmaps of one connection; a new connection (which may
// get the old one's address and ids) must not be handed them.
TEST_F(BatchedFrames, KeptCardsDoNotOutliveTheirConnection) {
    open_window(theme_named("nord"));
    draw_all();
    ASSERT_GT(xf::finished_card_count(), 0u);
    window_.reset();
    forget_scene();
    // Xlib frees no GC at XCloseDisplay: the store's goes here, as the
    // connection closes under its kept cards.
    XFreeGC(display_, xf::kept_card_gc());
    display_ = session_->reconnect();
    ASSERT_NE(display_, nullptr);
    open_window(theme_named("nord"));
    paint_window(0xFF0000);
    draw_all();
    const std::vector<std::uint32_t> after_reconnect = window_pixels(kWidth, kHeight);
    xf::forget_finished_cards(g_display);
    paint_window(0xFF0000);
    draw_all();
    const std::vector<std::uint32_t> cold = window_pixels(kWidth, kHeight);
    ASSERT_FALSE(cold.empty());
    EXPECT_TRUE(after_reconnect == cold) << "differences: " << first_difference(after_reconnect, cold, kWidth);
}

}  // namespace
