// draw_all and the exposure rule in the three render modes, read back from a
// real window on a private Xvfb.
#include <gtest/gtest.h>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/layout.hpp"
#include "mosskit/runtime/render_mode.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/label.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/app/app_window.hpp"

namespace {

constexpr unsigned long kWhite = 0xFFFFFF;
constexpr unsigned long kRed = 0xFF0000;

TEST(ExposureCopyRect, DirtyModeClampsToTheSceneRetainedCopiesAll) {
    struct Case {
        int mode, ex, ey, ew, eh;
        CopyRect expected;
    };
    const Case cases[] = {
        {1, 900, 600, 200, 200, {900, 600, 960, 680}},
        {1, -50, -20, 100, 60, {0, 0, 50, 40}},
        {1, 10, 20, 30, 40, {10, 20, 40, 60}},
        {1, 970, 10, 30, 40, {970, 10, 960, 50}},  // empty: nothing is copied
        {1, 10, 20, 0, 40, {0, 0, 960, 680}},     // no area: the whole scene
        {2, 10, 20, 30, 40, {0, 0, 960, 680}},
    };
    for (const Case& c : cases) {
        CopyRect r = exposure_copy_rect(c.mode, c.ex, c.ey, c.ew, c.eh, 960, 680);
        EXPECT_EQ(r, c.expected) << c.mode << " " << c.ex << "," << c.ey << " " << c.ew << "x" << c.eh;
    }
    EXPECT_TRUE(exposure_copy_rect(1, 970, 10, 30, 40, 960, 680).empty());
}

class Frame : public apptest::AppDisplayTest {
protected:
    void SetUp() override {
        apptest::AppDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        forget_scene();
        window_ = std::make_unique<apptest::AppWindow>(display_);
        // An empty status line, so that a later text shows only if it is drawn.
        g_status_label->text = "";
    }
    void TearDown() override {
        window_.reset();
        apptest::reset_app_state();
    }

    void expose(int x, int y, int w, int h) {
        on_expose(x, y, w, h);
        XSync(g_display, False);
    }
    void expose_all() { expose(0, 0, 960, 680); }
    // Text pixels in the status label's area (as far as a 800-pixel window shows it).
    int status_ink() {
        const WidgetRect r = window_layout(800, 600).status;
        return apptest::pixels_unlike(g_display, g_window, r.x, r.y, r.width, r.height, kWhite);
    }
    void paint_red() {
        GC gc = XCreateGC(g_display, g_window, 0, nullptr);
        XSetForeground(g_display, gc, kRed);
        XFillRectangle(g_display, g_window, gc, 0, 0, 960, 680);
        XFreeGC(g_display, gc);
        XSync(g_display, False);
    }
    unsigned long pixel(int x, int y) { return apptest::window_pixel(g_display, g_window, x, y); }

    std::unique_ptr<apptest::AppWindow> window_;
};


TEST_F(Frame, ImmediateModeRedrawsOnEveryExposureAndKeepsNoPixmap) {
    xf::render_mode_state() = 0;
    expose_all();
    EXPECT_EQ(status_ink(), 0);
    g_status_label->text = "immediate";
    expose_all();
    EXPECT_GT(status_ink(), 0);
    // The graph and the list paint their whole areas.
    paint_red();
    expose(900, 600, 10, 10);
    EXPECT_EQ(pixel(500, 200), kWhite);
    EXPECT_EQ(pixel(500, 450), kWhite);
    EXPECT_EQ(pixel(5, 5), kRed);
    EXPECT_TRUE(xf::retained_scene().exposed);
    EXPECT_EQ(xf::retained_scene().pixmap, 0u);
    EXPECT_FALSE(xf::retained_scene().valid);
}

TEST_F(Frame, RetainedModeServesTheSecondExposureFromThePixmap) {
    xf::render_mode_state() = 2;
    expose_all();  // first exposure: drawn and captured
    ASSERT_TRUE(xf::retained_scene().valid);
    ASSERT_NE(xf::retained_scene().pixmap, 0u);
    EXPECT_EQ(xf::retained_scene().width, 960);
    EXPECT_EQ(xf::retained_scene().height, 680);
    unsigned long button_face = pixel(80, 550);

    g_status_label->text = "not drawn";  // a widget draw would show it
    paint_red();
    expose(100, 100, 10, 10);  // retained mode copies the whole scene
    EXPECT_EQ(status_ink(), 0);
    EXPECT_EQ(pixel(5, 5), kWhite);
    EXPECT_EQ(pixel(955, 675), kWhite);
    EXPECT_EQ(pixel(80, 550), button_face);

    // A frame drawn later is mirrored into the pixmap as well.
    draw_all();
    XSync(g_display, False);
    paint_red();
    expose_all();
    EXPECT_GT(status_ink(), 0);
}

// At start-up the first Expose repaints anyway: frames before it are not drawn.
TEST_F(Frame, FramesBeforeTheFirstExposureWaitForIt) {
    xf::render_mode_state() = 2;
    xf::retained_scene().wait_for_expose = true;
    g_status_label->text = "early";
    paint_red();
    int frames = frame_count();
    draw_all();
    XSync(g_display, False);
    EXPECT_EQ(frame_count(), frames);
    EXPECT_EQ(pixel(500, 200), kRed);
    expose_all();
    EXPECT_EQ(frame_count(), frames + 1);
    EXPECT_GT(status_ink(), 0);
    EXPECT_EQ(pixel(500, 200), kWhite);
    draw_all();  // from now on every frame is drawn
    EXPECT_EQ(frame_count(), frames + 2);
}

TEST_F(Frame, DirtyModeCopiesOnlyTheExposedPartInsideTheWindow) {
    xf::render_mode_state() = 1;
    expose_all();
    ASSERT_TRUE(xf::retained_scene().valid);
    paint_red();
    expose(900, 600, 200, 200);
    EXPECT_EQ(pixel(900, 600), kWhite);
    EXPECT_EQ(pixel(959, 679), kWhite);
    EXPECT_EQ(pixel(899, 650), kRed);
    EXPECT_EQ(pixel(930, 599), kRed);

    expose(-50, -50, 100, 100);
    EXPECT_EQ(pixel(0, 0), kWhite);
    EXPECT_EQ(pixel(49, 49), kWhite);
    EXPECT_EQ(pixel(50, 20), kRed);
}

TEST_F(Frame, AResizeMakesTheNextExposureRedrawIntoANewPixmap) {
    xf::render_mode_state() = 2;
    expose_all();
    ASSERT_TRUE(xf::retained_scene().valid);
    XResizeWindow(g_display, g_window, 800, 600);
    XSync(g_display, False);
    g_status_label->text = "after resize";
    expose_all();
    EXPECT_GT(status_ink(), 0);
    EXPECT_TRUE(xf::retained_scene().valid);
    EXPECT_EQ(xf::retained_scene().width, 800);
    EXPECT_EQ(xf::retained_scene().height, 600);

    paint_red();
    expose_all();
    EXPECT_EQ(pixel(5, 5), kWhite);
}

// The frame remembers the window's size and map state between events; the
// events the loop handles must make it ask again.
TEST_F(Frame, ResizeAndUnmapHandledByTheLoopReachTheNextFrame) {
    xf::render_mode_state() = 2;
    expose_all();
    ASSERT_TRUE(xf::retained_scene().valid);
    auto handle_events = [] {
        XSync(g_display, False);
        while (XPending(g_display)) {
            XEvent e;
            XNextEvent(g_display, &e);
            dispatch_event(e, 0);
        }
    };
    XResizeWindow(g_display, g_window, 800, 600);
    handle_events();
    draw_all();
    EXPECT_EQ(xf::retained_scene().width, 800);
    EXPECT_EQ(xf::retained_scene().height, 600);

    const Pixmap kept = xf::retained_scene().pixmap;
    XUnmapWindow(g_display, g_window);
    handle_events();
    XResizeWindow(g_display, g_window, 700, 500);
    handle_events();
    draw_all();
    EXPECT_EQ(xf::retained_scene().pixmap, kept);
    EXPECT_EQ(xf::retained_scene().width, 800);
}

TEST_F(Frame, DrawingAnUnmappedWindowLeavesTheSceneAlone) {
    xf::render_mode_state() = 2;
    expose_all();
    xf::RetainedScene before = xf::retained_scene();
    ASSERT_TRUE(before.valid);
    XUnmapWindow(g_display, g_window);
    XSync(g_display, False);
    XResizeWindow(g_display, g_window, 700, 500);
    XSync(g_display, False);
    draw_all();
    const xf::RetainedScene& after = xf::retained_scene();
    EXPECT_EQ(after.pixmap, before.pixmap);
    EXPECT_EQ(after.width, 960);
    EXPECT_TRUE(after.valid);
}

}  // namespace

// Cards blend their shadows and corners over what the window shows; a frame
// must compose them over the background again, not over the last frame, or
// the shadows darken with every pointer motion until they are black.
TEST_F(Frame, CardShadowsLookTheSameAfterManyFrames) {
    const MkTheme* nord = mktest::theme_named("nord");
    ASSERT_NE(nord, nullptr);
    const xf::Design saved = xf::design_ref();
    mk_theme_active_ref() = nord;
    mk_apply_design(nord);
    window_.reset();
    window_ = std::make_unique<apptest::AppWindow>(display_);
    xf::render_mode_state() = 0;
    expose_all();

    // Left of the graph and the list, below and right of the buttons, and
    // just outside the graph's rounded corner.
    const struct {
        int x, y;
    } places[] = {{14, 180}, {16, 312}, {80, 583}, {484, 562}, {21, 71}, {938, 288}};
    const unsigned long background = 0x2E3440;
    std::vector<unsigned long> first;
    int shaded = 0;
    for (const auto& p : places) {
        first.push_back(pixel(p.x, p.y));
        shaded += first.back() != background;
    }
    EXPECT_GE(shaded, 4) << "the probes should lie in shadows";
    for (int i = 0; i < 40; ++i) draw_all();
    XSync(g_display, False);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(pixel(places[i].x, places[i].y), first[i])
            << "at " << places[i].x << "," << places[i].y;

    window_.reset();
    xf::design_ref() = saved;
    mk_theme_active_ref() = nullptr;
}
