// The application's window on a real display for the tests that read pixels:
// a private Xvfb on Linux, the display layer's own screen on Windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/x_session.hpp"
#include "x11_win32/mkx.h"

struct SStyle_Manager;
struct MkTheme;

namespace apptest {

// The window and widgets set up as main does it; the first Expose is awaited
// (and left to the caller to answer).
class AppWindow {
public:
    explicit AppWindow(Display* display);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;
    // The first Expose event of the mapped window.
    const XExposeEvent& first_expose() const { return first_expose_; }

private:
    SStyle_Manager* styles_;
    XExposeEvent first_expose_{};
};

// Tests that draw the application's window: one display session per test
// suite, the app's state reset before every test.
class AppDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    // Frees the retained scene's pixmap and GC and empties it.
    static void forget_scene();

    static inline mktest::XSession* session_ = nullptr;
    static inline Display* display_ = nullptr;  // session_'s connection
};

// Tests of the window in a theme or without one: open() makes the window
// with the theme active; the theme, its design and the app's state go at
// the end.
class ThemedWindowTest : public AppDisplayTest {
protected:
    void TearDown() override;
    void open(const MkTheme* theme);
    // A fresh window as the running program has it: the app's state reset,
    // the theme and its design active, no scene kept from an earlier window,
    // and the first exposure answered as the loop does.
    void open_exposed(const MkTheme* theme);

    std::unique_ptr<AppWindow> window_;
};

// A pointer event for the main window at (x, y): MotionNotify, or a press or
// release of button.
XEvent pointer_event(int type, int x, int y, unsigned button = 0);

// Reads the window's pixel at (x, y) as 0xRRGGBB.
unsigned long window_pixel(Display* display, Window window, int x, int y);

// Number of pixels in the rectangle whose colour differs from background.
int pixels_unlike(Display* display, Window window, int x, int y, int w, int h,
                  unsigned long background);

}  // namespace apptest
