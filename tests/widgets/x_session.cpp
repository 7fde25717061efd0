#include "tests/widgets/x_session.hpp"

#include <algorithm>

#include "tests/support/xvfb.hpp"

namespace mktest {

namespace {

struct Session {
    PrivateXvfb server{24, 1024, 768};
    Display* display = nullptr;
    Session() {
        if (server.ok()) display = XOpenDisplay(server.name().c_str());
    }
    ~Session() {
        if (display) XCloseDisplay(display);
    }
};

}  // namespace

Display* shared_display() {
    static Session session;
    return session.display;
}

int Pixels::count(Srgb c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int py = std::max(y0, y); py < std::min(y1, y + h); ++py)
        for (int px = std::max(x0, x); px < std::min(x1, x + w); ++px)
            if (rgb(px, py) == c) ++n;
    return n;
}

int Pixels::count_not(Srgb c, int x0, int y0, int x1, int y1) const {
    int all = (std::min(x1, x + w) - std::max(x0, x)) * (std::min(y1, y + h) - std::max(y0, y));
    return std::max(all, 0) - count(c, x0, y0, x1, y1);
}

Pixels read_pixels(Display* d, Drawable drawable, int x, int y, int w, int h) {
    XSync(d, False);
    Pixels p{x, y, w, h, {}};
    XImage* img = XGetImage(d, drawable, x, y, w, h, AllPlanes, ZPixmap);
    if (img == nullptr) return p;
    p.data.reserve(static_cast<std::size_t>(w) * h);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            p.data.push_back(static_cast<std::uint32_t>(XGetPixel(img, px, py)) & 0xffffff);
    XDestroyImage(img);
    return p;
}

void XWidgetTest::SetUp() {
    display = shared_display();
    ASSERT_NE(display, nullptr) << "no private Xvfb";
    screen = MKXDefaultScreen(display);
    window = XCreateSimpleWindow(display, MKXRootWindow(display, screen), 0, 0, 960, 680, 0,
                                 MKXBlackPixel(display, screen), MKXWhitePixel(display, screen));
    ASSERT_NE(window, 0u);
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
