/*
 * Opens one private X server and connection on first use and gives each test a fresh window on it.
 * SetUp returns only once the window is exposed, so later drawing and pixel reads find it on
 * screen.
 */
#include "tests/widgets/x_session.hpp"

#include "tests/support/xvfb.hpp"

namespace mktest {

namespace {

struct Session {
    PrivateXvfb server{24, 1024, 768};
    Display* display = nullptr;
    Session() {
        if (server.ok()) display = XOpenDisplay(server.name().c_str());
    }
    // The connection closes in the destructor's body, before the server member is destroyed.
    ~Session() {
        if (display) XCloseDisplay(display);
    }
};

}  // namespace

Display* shared_display() {
    static Session session;
    return session.display;
}

void XWidgetTest::SetUp() {
    display = shared_display();
    ASSERT_NE(display, nullptr) << "no private Xvfb";
    screen = MKXDefaultScreen(display);
    window = XCreateSimpleWindow(display, MKXRootWindow(display, screen), 0, 0, 960, 680, 0,
                                 MKXBlackPixel(display, screen), MKXWhitePixel(display, screen));
    ASSERT_NE(window, 0u);
    // Exposure must be selected before mapping, or the event awaited below could be missed and the
    // wait would block.
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent ev;
    XWindowEvent(display, window, ExposureMask, &ev);
    gc = MKXDefaultGC(display, screen);
    styles.display = display;
    styles.window = window;
    styles.screen = screen;
    styles.gc = gc;
}

void XWidgetTest::TearDown() {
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
