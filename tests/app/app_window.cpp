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
    do {
        XWindowEvent(g_display, g_window, ExposureMask, &e);
    } while (e.type != Expose);
    first_expose_ = e.xexpose;
}

AppWindow::~AppWindow() {
    XDestroyWindow(g_display, g_window);
    XSync(g_display, True);
    delete_widgets();
    g_styles = nullptr;
    delete styles_;
}

#if !defined(_WIN32)
void report_x_errors_as_failures() {
    XSetErrorHandler([](Display*, XErrorEvent* e) {
        ADD_FAILURE() << "X error " << static_cast<int>(e->error_code) << " on request "
                      << static_cast<int>(e->request_code);
        return 0;
    });
}
#endif

void ThemedWindowTest::TearDown() {
    window_.reset();
    g_theme = nullptr;
    mk_theme_active_ref() = nullptr;
    reset_app_state();
}

void ThemedWindowTest::open(const MkTheme* theme) {
    g_theme = theme;
    mk_theme_active_ref() = theme;
    window_ = std::make_unique<AppWindow>(display_);
}

const MkTheme* theme_named(const char* id) {
    for (const MkTheme& t : kMkThemes)
        if (std::strcmp(t.id, id) == 0) return &t;
    return nullptr;
}

unsigned long window_pixel(Display* display, Window window, int x, int y) {
    const mktest::Pixels p = mktest::read_pixels(display, window, x, y, 1, 1);
    return p.empty() ? ~0ul : p.at(x, y);
}

int pixels_unlike(Display* display, Window window, int x, int y, int w, int h,
                  unsigned long background) {
    const mktest::Pixels p = mktest::read_pixels(display, window, x, y, w, h);
    if (p.empty()) return -1;
    return w * h - p.count(static_cast<std::uint32_t>(background), x, y, x + w, y + h);
}

void AppDisplayTest::SetUpTestSuite() {
#if defined(_WIN32)
    display_ = XOpenDisplay(nullptr);
#else
    report_x_errors_as_failures();
    xvfb_ = new mktest::PrivateXvfb(24, 1280, 1024);
    if (xvfb_->ok()) display_ = XOpenDisplay(xvfb_->name().c_str());
#endif
}

void AppDisplayTest::TearDownTestSuite() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
#if !defined(_WIN32)
    delete xvfb_;
    xvfb_ = nullptr;
#endif
}

void AppDisplayTest::forget_scene() {
    xf::RetainedScene& scene = xf::retained_scene();
    if (scene.pixmap) XFreePixmap(display_, scene.pixmap);
    if (scene.gc) XFreeGC(display_, scene.gc);
    scene = xf::RetainedScene{};
}

void AppDisplayTest::SetUp() {
    ASSERT_NE(display_, nullptr) << "no private Xvfb";
    reset_app_state();
}

}  // namespace apptest
