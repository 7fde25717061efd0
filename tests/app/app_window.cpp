// gtest first: Xlib's None and Bool macros would break its headers.
#include <gtest/gtest.h>

#include "tests/app/app_window.hpp"

#include <cstring>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/window_setup.hpp"
#include "mosskit/runtime/theme.hpp"
#include "mosskit/draw/style.hpp"
#include "tests/app/app_fixture.hpp"
#include "tests/support/pixels.hpp"

namespace apptest {

AppWindow::AppWindow(Display* display) : styles_(new SStyle_Manager) {
    g_display = display;
    create_main_window();
    show_main_window(*styles_);
    XEvent e;
    // XWindowEvent blocks until the event arrives and takes it off the queue, so the event loop
    // will not see this exposure; it is kept for the caller.
    do {
        XWindowEvent(g_display, g_window, ExposureMask, &e);
    } while (e.type != Expose);
    first_expose_ = e.xexpose;
}

AppWindow::~AppWindow() {
    XDestroyWindow(g_display, g_window);
    // Discards events still queued, so none meant for this window reaches the next one.
    XSync(g_display, True);
    delete_widgets();
    g_styles = nullptr;
    delete styles_;
}

void ThemedWindowTest::TearDown() {
    // Must come first: the window's destructor needs g_display and g_window, which reset_app_state
    // clears.
    window_.reset();
    xf::design_ref() = xf::Design{};
    mk_theme_active_ref() = nullptr;
    reset_app_state();
}

void ThemedWindowTest::open(const MkTheme* theme) {
    mk_theme_active_ref() = theme;
    window_ = std::make_unique<AppWindow>(display_);
}

void ThemedWindowTest::open_exposed(const MkTheme* theme) {
    // The old window has to go before a new one is made, because ~AppWindow destroys whatever
    // g_window names at that moment.
    window_.reset();
    reset_app_state();
    mk_theme_active_ref() = theme;
    if (theme)
        mk_apply_design(theme);
    else
        xf::design_ref() = xf::Design{};
    // Comes before the new window so that its first frame cannot reuse a pixmap drawn for the last
    // one.
    forget_scene();
    window_ = std::make_unique<AppWindow>(display_);
    const XExposeEvent& e = window_->first_expose();
    on_expose(e.x, e.y, e.width, e.height);
}

XEvent pointer_event(int type, int x, int y, unsigned button) {
    XEvent e{};
    e.type = type;
    e.xany.window = g_window;
    if (type == MotionNotify) {
        e.xmotion.x = x;
        e.xmotion.y = y;
    } else {
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
    }
    return e;
}

unsigned long window_pixel(Display* display, Window window, int x, int y) {
    const mktest::Pixels p = mktest::read_pixels(display, window, x, y, 1, 1);
    // A failed read gives all bits set, which no 0xRRGGBB colour can equal.
    return p.empty() ? ~0ul : p.at(x, y);
}

int pixels_unlike(Display* display, Window window, int x, int y, int w, int h,
                  unsigned long background) {
    const mktest::Pixels p = mktest::read_pixels(display, window, x, y, w, h);
    // -1 marks a failed read, distinct from 0, where every pixel matches the background.
    if (p.empty()) return -1;
    return w * h - p.count(static_cast<std::uint32_t>(background), x, y, x + w, y + h);
}

void AppDisplayTest::SetUpTestSuite() {
    session_ = new mktest::XSession(24, 1280, 1024);
    display_ = session_->display();
}

void AppDisplayTest::TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
    display_ = nullptr;
}

// Frees through display_, so it must run while the connection that made the scene is still open.
// Emptying the scene afterwards prevents a second free.
void AppDisplayTest::forget_scene() {
    xf::RetainedScene& scene = xf::retained_scene();
    if (scene.pixmap) XFreePixmap(display_, scene.pixmap);
    if (scene.gc) XFreeGC(display_, scene.gc);
    scene = xf::RetainedScene{};
}

void AppDisplayTest::SetUp() {
    // A fatal failure here makes gtest skip the test body, so no test runs with a null display.
    ASSERT_NE(display_, nullptr) << "no private Xvfb";
    reset_app_state();
}

}  // namespace apptest
