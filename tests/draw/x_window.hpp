// A private Xvfb with one mapped window per drawing test.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/pixels.hpp"
#include "tests/support/x_session.hpp"
#include "x11_win32/mkx.h"

namespace drawtest {

// Counts X errors instead of ending the process, so a failing request can be tested.
inline int& x_errors() {
    static int n = 0;
    return n;
}
inline int count_x_error(Display*, XErrorEvent*) {
    ++x_errors();
    return 0;
}

// One session of the given depth per test suite, one window per test.
template <int Depth>
class XWindowTest : public ::testing::Test {
protected:
    static constexpr int kScreenW = 800;
    static constexpr int kScreenH = 600;
    static constexpr int kWinW = 240;
    static constexpr int kWinH = 160;

    static void SetUpTestSuite() {
        session_ = new mktest::XSession(Depth, kScreenW, kScreenH);
        display_ = session_->display();
        XSetErrorHandler(count_x_error);
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
        display_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(display_, nullptr) << "no private Xvfb";
        d = display_;
        screen = MKXDefaultScreen(d);
        win = make_window(0, 0, kWinW, kWinH, background());
        gc = XCreateGC(d, win, 0, nullptr);
        x_errors() = 0;
    }
    void TearDown() override {
        if (!d) return;
        XFreeGC(d, gc);
        XDestroyWindow(d, win);
        XSync(d, False);
    }
    // The window's background, (200, 100, 50), as an allocated pixel.
    unsigned long background() const { return alloc_pixel(200, 100, 50); }
    unsigned long alloc_pixel(int r, int g, int b) const {
        XColor c{};
        c.red = static_cast<unsigned short>(r << 8);
        c.green = static_cast<unsigned short>(g << 8);
        c.blue = static_cast<unsigned short>(b << 8);
        c.flags = DoRed | DoGreen | DoBlue;
        XAllocColor(display_, MKXDefaultColormap(display_, MKXDefaultScreen(display_)), &c);
        return c.pixel;
    }
    Window make_window(int x, int y, int w, int h, unsigned long bg) const {
        return session_->open_window(x, y, w, h, bg);
    }
    mktest::Pixels window_pixels() const { return mktest::read_pixels(d, win, 0, 0, kWinW, kWinH); }

    static mktest::XSession* session_;
    static Display* display_;
    Display* d = nullptr;
    int screen = 0;
    Window win = 0;
    GC gc = nullptr;
};
template <int Depth>
mktest::XSession* XWindowTest<Depth>::session_ = nullptr;
template <int Depth>
Display* XWindowTest<Depth>::display_ = nullptr;

}  // namespace drawtest
