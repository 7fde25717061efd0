// Cards and polished surfaces drawn into a pixmap of the default depth: on Linux through a
// private Xvfb, on Windows through the in-process display layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "mosskit/draw/card.hpp"
#include "mosskit/draw/rounded.hpp"
#include "mosskit/runtime/theme.hpp"
#include "tests/draw/card_expect.hpp"
#include "tests/support/x_session.hpp"

namespace {

// Draws cards and a polished control into an off-screen pixmap and compares each pixel with a
// blend computed in software. One X session serves the whole suite, while each test gets its own
// pixmap and GC, already filled with the background. A test draws, reads the pixmap back and
// counts mismatches against expected_window, which must give 0; a count of -1 means the sizes
// differ.
constexpr std::uint32_t kBg = 0xC86432;  // (200, 100, 50)
constexpr int kW = 200;
constexpr int kH = 120;

class CardPixmap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new mktest::XSession(24, 320, 240);
        display_ = session_->display();
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
        // The display belongs to the session, so the pointer is dropped along with it and not
        // closed here.
        display_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(display_, nullptr) << "no display";
        d = display_;
        const int screen = MKXDefaultScreen(d);
        const int depth = MKXDefaultDepth(d, screen);  // 24 on Xvfb, 32 on the Windows layer
        ASSERT_GE(depth, 24);
        pm = XCreatePixmap(d, MKXRootWindow(d, screen), kW, kH, static_cast<unsigned>(depth));
        ASSERT_NE(pm, 0u);
        gc = XCreateGC(d, pm, 0, nullptr);
        XSetForeground(d, gc, kBg);
        // A new pixmap's contents are undefined, so without this fill the blend would have no
        // known background.
        XFillRectangle(d, pm, gc, 0, 0, kW, kH);
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp; d is still null if there was no
        // display.
        if (!d) return;
        XFreeGC(d, gc);
        XFreePixmap(d, pm);
    }
    mktest::Pixels pixels() const { return mktest::read_pixels(d, pm, 0, 0, kW, kH); }

    static mktest::XSession* session_;
    static Display* display_;
    Display* d = nullptr;
    Pixmap pm = 0;
    GC gc = nullptr;
};
mktest::XSession* CardPixmap::session_ = nullptr;
Display* CardPixmap::display_ = nullptr;

TEST_F(CardPixmap, CardIsBlendedOverThePixmap) {
    const Srgb top{20, 40, 60}, bottom{60, 80, 100}, border{250, 250, 250};
    ASSERT_TRUE(xf::draw_card(d, pm, gc, 30, 20, 150, 80, 10, top, bottom, border, 1.0, nullptr));
    const xf::Design& dz = xf::design_ref();
    const xf::CardSpec spec{120, 60,     10,     dz.border_width, dz.shadow_offset, dz.shadow_blur,
                            0.45, top,   bottom, border,          dz.background};
    const mktest::Pixels got = pixels();
    EXPECT_EQ(drawtest::mismatches(got, drawtest::expected_window(kW, kH, kBg, spec, 30, 20)), 0);
    EXPECT_EQ(got.at(90, 50), 0x283C50u);  // interior, gradient row 30 of 59
    // With a shadow offset of 6 and blur of 16 the margin is 24, so the card image starts at x =
    // 30 - 24 = 6 and leaves column 2 untouched.
    EXPECT_EQ(got.at(2, 2), kBg);
}

TEST_F(CardPixmap, CardClippedAtThePixmapCorner) {
    const Srgb c{90, 90, 90};
    ASSERT_TRUE(xf::draw_card(d, pm, gc, -40, -30, 50, 40, 8, c, c, c, 0.5, nullptr));
    const xf::Design& dz = xf::design_ref();
    // The size is the full 90 x 70 (50 + 40 by 40 + 30), since clipping must not change the
    // gradient or corners. The card's alpha of 0.5 scales the shadow strength.
    const xf::CardSpec spec{90, 70, 8, dz.border_width, dz.shadow_offset, dz.shadow_blur,
                            0.5 * 0.45, c, c, c, dz.background};
    EXPECT_EQ(drawtest::mismatches(pixels(), drawtest::expected_window(kW, kH, kBg, spec, -40, -30)),
              0);
}

TEST_F(CardPixmap, PolishedButtonInTheRoundedLook) {
    // The design is shared, mutable state, so it is copied here and put back before the checks;
    // otherwise the enabled flag would leak into later tests.
    const xf::Design saved = xf::design_ref();
    xf::design_ref().enabled = true;
    SStyle s;
    s.bg_rgb = {60, 70, 80};
    s.line_rgb = {250, 250, 250};
    s.rgb_valid = true;
    s.radius = 6;
    xf::draw_polished_control(d, pm, gc, s, 40, 40, 160, 74);
    xf::design_ref() = saved;
    // 120 x 34: radius 8, full shadow strength.
    const xf::Design& dz = xf::design_ref();
    // The expected radius is 8 although the style asks for 6. The gradient runs from the tinted to
    // the shaded background colour, and line_rgb becomes the border.
    const xf::CardSpec spec{120,  34, 8, dz.border_width, dz.shadow_offset, dz.shadow_blur, 0.45,
                            xf::tint(s.bg_rgb), xf::shade(s.bg_rgb), s.line_rgb, dz.background};
    EXPECT_EQ(drawtest::mismatches(pixels(), drawtest::expected_window(kW, kH, kBg, spec, 40, 40)),
              0);
}

}  // namespace
