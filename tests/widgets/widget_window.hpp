// One display session (the kit's) for a whole test program, and a fixture
// that gives each test a fresh mapped 960 x 680 white window with the
// application's "default" style registered.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "tests/support/pixels.hpp"
#include "tests/support/x_session.hpp"
#include "x11_win32/mkx.h"

namespace mktest {

Display* shared_display();  // null when the server could not be started

class XWidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Pixels grab(int x, int y, int w, int h) const { return read_pixels(display, window, x, y, w, h); }
    // Registers the application's "default" style (the colours used without a theme).
    void add_default_style();

    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    SStyle_Manager styles;
};

// Colours of the "default" style without a theme.
inline constexpr Srgb kStyleBg{225, 225, 225};
inline constexpr Srgb kStyleAlt{120, 120, 120};
inline constexpr Srgb kStyleLine{60, 60, 60};
inline constexpr Srgb kStyleText{20, 20, 20};
inline constexpr Srgb kWhite{255, 255, 255};
inline const char* const kAppFont = "-misc-fixed-medium-r-normal--13-*";

}  // namespace mktest
