// Button drawing read back from an Xvfb window: face colours, caption and
// the focus rectangle.
#include <gtest/gtest.h>

#include "mosskit/widgets/button.hpp"
#include "tests/widgets/widget_window.hpp"

namespace {

using namespace mktest;

constexpr int kX0 = 20, kY0 = 545, kW = 120, kH = 34;

class ButtonDraw : public XWidgetTest {
protected:
    GtkButton button(const char* caption) {
        GtkButton b(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
        b.text = caption;
        return b;
    }
    // One column and row more than the size, so that pixels at kX0 + kW and kY0 + kH can be read
    // too.
    Pixels area() const { return grab(kX0, kY0, kW + 1, kH + 1); }
};

TEST_F(ButtonDraw, FaceCaptionAndFocus) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    GtkButton b = button("Refresh");
    b.draw();
    Pixels p = area();
    EXPECT_EQ(p.rgb(kX0 + 10, kY0 + 10), kStyleBg);
    EXPECT_EQ(p.rgb(kX0 + 60, kY0), kStyleLine);  // outline
    // A threshold instead of an exact count, as the number of text pixels depends on the font.
    EXPECT_GT(p.count(kStyleText, kX0 + 30, kY0 + 5, kX0 + 90, kY0 + 30), 20);
    // The column x = 23 is where the focus rectangle's left side will appear, so it has to be free
    // of line colour while the button is unfocused.
    EXPECT_EQ(p.count(kStyleLine, kX0 + 3, kY0 + 3, kX0 + 4, kY0 + kH - 3), 0);

    b.focused = true;
    b.draw();
    p = area();
    EXPECT_EQ(p.rgb(kX0 + 3, kY0 + 17), kStyleLine);       // focus rectangle
    EXPECT_EQ(p.rgb(kX0 + kW - 3, kY0 + 17), kStyleLine);
}

TEST_F(ButtonDraw, PressedUsesAlternateFace) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    GtkButton b = button("Stop");
    // The pressed face is reached through the real press handler; a refused press would make the
    // colour check below meaningless, hence the assertion.
    ASSERT_TRUE(b.on_button_press(kX0 + 60, kY0 + 17, 1));
    b.draw();
    EXPECT_EQ(area().rgb(kX0 + 10, kY0 + 10), kStyleAlt);
    b.on_button_release(kX0 + 60, kY0 + 17, 1);
    b.draw();
    EXPECT_EQ(area().rgb(kX0 + 10, kY0 + 10), kStyleBg);
}

TEST_F(ButtonDraw, DisabledCaptionColour) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    GtkButton b = button("Show example data");
    b.enabled = false;
    b.draw();
    Pixels p = area();
    // The grey is the button's default disabled_rgb, and no pixel may keep the normal text colour.
    EXPECT_GT(p.count(Srgb{140, 140, 140}), 20);
    EXPECT_EQ(p.count(kStyleText), 0);
}

TEST_F(ButtonDraw, NoFontNoCaption) {
    GtkButton b = button("Refresh");  // no style: the empty style, black and fontless
    b.focused = true;
    b.draw();
    Pixels p = area();
    // Counts pixels that differ from black, so an outline, caption or focus mark in another colour
    // would show up.
    EXPECT_EQ(p.count_not(Srgb{0, 0, 0}, kX0, kY0, kX0 + kW, kY0 + kH), 0);  // face only
}

}  // namespace
