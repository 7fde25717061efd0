/*
 * Gives each test its own white window on one X session shared by the whole program. SetUp points
 * the style manager at that window before add_default_style registers a style, and TearDown
 * destroys the window but leaves the session open.
 */
#include "tests/widgets/widget_window.hpp"

namespace mktest {

namespace {

XSession& shared_session() {
    static XSession session(24, 1024, 768);
    return session;
}

}  // namespace

Display* shared_display() { return shared_session().display(); }

void XWidgetTest::SetUp() {
    display = shared_display();
    ASSERT_NE(display, nullptr) << "no private Xvfb";
    screen = MKXDefaultScreen(display);
    window = shared_session().open_window(0, 0, 960, 680, MKXWhitePixel(display, screen));
    ASSERT_NE(window, 0u);
    gc = MKXDefaultGC(display, screen);
    styles.display = display;
    styles.window = window;
    styles.screen = screen;
    styles.gc = gc;
}

void XWidgetTest::TearDown() {
    // TearDown also runs after a failed SetUp, when either may be unset.
    if (display && window) {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
}

void XWidgetTest::add_default_style() {
    styles.add_style_ex("default", kStyleBg, kStyleAlt, kStyleLine, kStyleText, 6, 1, kAppFont);
    ASSERT_EQ(styles.styles.size(), 1u);
    ASSERT_NE(styles.styles[0].font, nullptr);
}

}  // namespace mktest
