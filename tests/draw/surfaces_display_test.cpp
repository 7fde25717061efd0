// Panels, controls and shells in the rounded (card) look and the classic look,
// drawn into a real window of a private Xvfb and read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/rounded.hpp"
#include "mosskit/runtime/theme.hpp"
#include "tests/draw/card_expect.hpp"
#include "tests/draw/x_window.hpp"

namespace {

using drawtest::mismatches;
using mktest::Pixels;

// As a 24-bit pixel, 200, 100, 50 are the bytes C8, 64, 32. The 16-bit tests compare with
// background() instead, because the same colour has another pixel value there.
constexpr std::uint32_t kWindowBg = 0xC86432;  // (200, 100, 50)

// Fills in by hand both forms of each colour, which have to agree: the card tests build their
// expected image from the rgb values, the classic tests compare with the allocated pixels. The
// font stays null, so it adds nothing to the radius computed from a surface's size.
SStyle make_style(Display* d, int screen, int radius, int line_width) {
    SStyle s;
    s.bg_rgb = {60, 70, 80};
    s.alt_rgb = {30, 30, 30};
    s.line_rgb = {250, 250, 250};
    s.text_rgb = {255, 255, 0};
    s.bg_pixel = xf::alloc_color_cached(d, screen, 60, 70, 80);
    s.alt_pixel = xf::alloc_color_cached(d, screen, 30, 30, 30);
    s.line_pixel = xf::alloc_color_cached(d, screen, 250, 250, 250);
    s.text_pixel = xf::alloc_color_cached(d, screen, 255, 255, 0);
    s.rgb_valid = true;
    s.radius = radius;
    s.line_width = line_width;
    s.name = "panel";
    return s;
}

// Switches the rounded look on for one test and restores the design afterwards.
template <int Depth>
class Surfaces : public drawtest::XWindowTest<Depth> {
protected:
    // The base class goes first, since it opens the display and sets the screen that make_style
    // allocates colours on. The design is saved before it is changed, and the variable is cleared
    // because an inherited "off" or "0" would override enabled.
    void SetUp() override {
        drawtest::XWindowTest<Depth>::SetUp();
        saved_ = xf::design_ref();
        xf::design_ref().enabled = true;
        unsetenv("MOSSKIT_ROUNDED");
        style = make_style(this->d, this->screen, 6, 1);
    }
    // Design and environment belong to the whole process, so both are put back before the next
    // test.
    void TearDown() override {
        xf::design_ref() = saved_;
        unsetenv("MOSSKIT_ROUNDED");
        drawtest::XWindowTest<Depth>::TearDown();
    }
    xf::Design saved_;
    SStyle style;
};

// Builds the card a surface of this size should produce, with border width, shadow and background
// taken from the current design. The base colour becomes a gradient pair: a red of 60 gives 60 +
// 195 x 0.07 = 74 from tint and 60 - 3 = 57 from shade. alpha scales the design's shadow strength,
// so callers pass 0.5 for a fill and 1.0 for a polished panel.
xf::CardSpec surface_card(int w, int h, int radius, Srgb base, Srgb border, double alpha) {
    const xf::Design& dz = xf::design_ref();
    return xf::CardSpec{w,           h,           radius,         dz.border_width, dz.shadow_offset,
                        dz.shadow_blur, alpha * dz.shadow_strength, xf::tint(base),
                        xf::shade(base), border, dz.background};
}

using Rounded24 = Surfaces<24>;

TEST_F(Rounded24, FillIsAHalfShadowCardAndIsRecorded) {
    xf::fill_rounded_rect(d, win, gc, style, 20, 20, 140, 54);
    // The record holds corner coordinates, not a size: x1 is 20 + 120 and y1 is 20 + 34.
    const xf::RoundedFillRecord r = xf::rounded_fill_rect();
    EXPECT_TRUE(r.card_used);
    EXPECT_EQ(r.x0, 20);
    EXPECT_EQ(r.y0, 20);
    EXPECT_EQ(r.x1, 140);
    EXPECT_EQ(r.y1, 54);
    // A 120 x 34 button gets radius 8; alpha 0.5 of the shadow strength.
    const auto spec = surface_card(120, 34, 8, style.bg_rgb, style.line_rgb, 0.5);
    // The comparison covers the whole window, so the shadow and the untouched background around
    // the card count too.
    EXPECT_EQ(mismatches(window_pixels(), drawtest::expected_window(kWinW, kWinH, kWindowBg, spec, 20, 20)), 0);
}

TEST_F(Rounded24, PanelsAndControlsDifferInTheirRadius) {
    // 200 x 90 is a large surface: panel radius 18, control radius 8.
    const struct {
        bool control;
        int radius;
    } cases[] = {{false, 18}, {true, 8}};
    for (const auto& c : cases) {
        // Repaints the window background, or the previous case's card and shadow would remain
        // under this one.
        XClearWindow(d, win);
        if (c.control)
            xf::draw_polished_control(d, win, gc, style, 20, 40, 220, 130);
        else
            xf::draw_polished(d, win, gc, style, 20, 40, 220, 130);
        // A height of 90 just reaches the large-surface threshold, giving 16 x 1.1 = 17.6, rounded
        // to 18. Controls keep the factor 0.5 at any size, so 8.
        const auto spec = surface_card(200, 90, c.radius, style.bg_rgb, style.line_rgb, 1.0);
        EXPECT_EQ(mismatches(window_pixels(), drawtest::expected_window(kWinW, kWinH, kWindowBg, spec, 20, 40)), 0)
            << (c.control ? "control" : "panel");
    }
}

TEST_F(Rounded24, ShellAdaptsAWhiteDefaultToTheStyleBackground) {
    // The first three rows show that the replacement needs both adapt and exact white: 255, 255,
    // 254 is kept as given. In the last row the border is 0.78 of the colour, for example 100 x
    // 0.78 = 78.
    const struct {
        bool adapt;
        bool rgb_valid;
        Srgb colour;
        Srgb base;
        Srgb border;
    } cases[] = {
        {true, true, {255, 255, 255}, {60, 70, 80}, {250, 250, 250}},
        {false, true, {255, 255, 255}, {255, 255, 255}, {250, 250, 250}},
        {true, true, {255, 255, 254}, {255, 255, 254}, {250, 250, 250}},
        // Without known style colours the border is the colour darkened by 22%.
        {true, false, {100, 150, 200}, {100, 150, 200}, {78, 117, 156}},
    };
    for (const auto& c : cases) {
        XClearWindow(d, win);
        SStyle s = style;
        s.rgb_valid = c.rgb_valid;
        // Cleared first, so that a true left by the previous case cannot satisfy the check after
        // the call.
        xf::shell_rounded_flag() = false;
        xf::draw_shell(d, win, gc, s, c.colour, true, 0.3, 20, 20, 220, 140, c.adapt);
        EXPECT_TRUE(xf::shell_rounded_flag());
        // 200 x 120 is large: radius 18.
        const auto spec = surface_card(200, 120, 18, c.base, c.border, 0.3);
        EXPECT_EQ(mismatches(window_pixels(), drawtest::expected_window(kWinW, kWinH, kWindowBg, spec, 20, 20)), 0)
            << "adapt " << c.adapt << " rgb_valid " << c.rgb_valid;
    }
}

TEST_F(Rounded24, UnpolishedShellIsAPlainFillInTheCurrentForeground) {
    // Starts out true to prove that a plain fill clears it.
    xf::shell_rounded_flag() = true;
    // A colour unlike both the white argument and the style's background, so the pixels show which
    // one was used.
    XSetForeground(d, gc, 0x102030);
    xf::draw_shell(d, win, gc, style, {255, 255, 255}, false, 0.3, 20, 20, 220, 140, true);
    EXPECT_FALSE(xf::shell_rounded_flag());
    const Pixels got = window_pixels();
    EXPECT_EQ(got.at(20, 20), 0x102030u);  // square corner
    EXPECT_EQ(got.at(219, 139), 0x102030u);
    EXPECT_EQ(got.at(220, 140), kWindowBg);
}

TEST_F(Rounded24, RoundedOffOrUnknownColoursDrawTheClassicLook) {
    struct Case {
        // Three independent ways to lose the card: two values of the variable, and a style whose
        // rgb values are not known.
        const char* env;
        bool rgb_valid;
    } cases[] = {{"off", true}, {"0", true}, {nullptr, false}};
    for (const Case& c : cases) {
        XClearWindow(d, win);
        if (c.env)
            setenv("MOSSKIT_ROUNDED", c.env, 1);
        else
            unsetenv("MOSSKIT_ROUNDED");
        SStyle s = style;
        s.rgb_valid = c.rgb_valid;
        xf::fill_rounded_rect(d, win, gc, s, 20, 20, 140, 54);
        EXPECT_FALSE(xf::rounded_fill_rect().card_used);
        const Pixels got = window_pixels();
        EXPECT_EQ(got.at(20, 20), kWindowBg) << "corner cut by the quarter pie";
        // The style's background 60, 70, 80 in hex.
        EXPECT_EQ(got.at(80, 37), 0x3C4650u);
        EXPECT_EQ(got.at(80, 60), kWindowBg) << "no shadow";
    }
    // "OFF" (upper case) keeps the rounded look.
    setenv("MOSSKIT_ROUNDED", "OFF", 1);
    // Uses the fixture's style, whose colours are valid; the loop changed copies.
    xf::fill_rounded_rect(d, win, gc, style, 20, 20, 140, 54);
    EXPECT_TRUE(xf::rounded_fill_rect().card_used);
}

// On a 16-bit display no card can be drawn, so everything is classic.
using Classic16 = Surfaces<16>;

TEST_F(Classic16, FillUsesQuarterPiesForTheCorners) {
    xf::fill_rounded_rect(d, win, gc, style, 20, 20, 140, 54);
    EXPECT_FALSE(xf::rounded_fill_rect().card_used);
    const unsigned long bg = background();
    const Pixels got = window_pixels();
    // With radius 6 the pies cover columns 20 to 25 and 134 to 139, so 26 and 133 are the first
    // columns of the straight top and bottom edges.
    const struct {
        int x, y;
        bool filled;
    } points[] = {
        {20, 20, false}, {139, 20, false}, {20, 53, false}, {139, 53, false},  // corners
        {22, 22, true},  {137, 22, true},  {22, 51, true},  {137, 51, true},   // inside the pies
        {26, 20, true},  {20, 26, true},   {80, 37, true},  {133, 53, true},
        {140, 37, false}, {80, 54, false},  // x1 and y1 are outside the fill
    };
    for (const auto& p : points) {
        EXPECT_EQ(got.at(p.x, p.y), p.filled ? style.bg_pixel : bg) << p.x << "," << p.y;
    }
}

// The outline runs through x1 and y1 themselves, one pixel beyond the last filled column and row,
// 139 and 53.
TEST_F(Classic16, PolishedPanelAddsARoundedOutline) {
    xf::draw_polished(d, win, gc, style, 20, 20, 140, 54);
    const Pixels got = window_pixels();
    const unsigned long line = style.line_pixel;
    EXPECT_EQ(got.at(80, 20), line);   // top
    EXPECT_EQ(got.at(80, 54), line);   // bottom, at y1
    EXPECT_EQ(got.at(20, 37), line);   // left
    EXPECT_EQ(got.at(140, 37), line);  // right, at x1
    EXPECT_EQ(got.at(80, 37), style.bg_pixel);
    EXPECT_EQ(got.at(20, 20), background()) << "rounded corner";
    EXPECT_NE(got.at(80, 21), line) << "line width 1";
}

TEST_F(Classic16, OutlineWidthComesFromTheStyle) {
    SStyle thick = make_style(d, screen, 6, 3);
    xf::draw_polished_control(d, win, gc, thick, 20, 20, 140, 54);
    const Pixels got = window_pixels();
    EXPECT_EQ(got.at(80, 19), thick.line_pixel);
    EXPECT_EQ(got.at(80, 21), thick.line_pixel);
    // The width is still set in the caller's GC after the call.
    XGCValues v{};
    XGetGCValues(d, gc, GCLineWidth, &v);
    EXPECT_EQ(v.line_width, 3);
}

TEST_F(Classic16, SmallRectangleFillsSquareButOutlinesRound) {
    // 10 x 10 with radius 6: 2r is not below the side, so the fill is a plain square.
    xf::fill_rounded_rect(d, win, gc, style, 50, 50, 60, 60);
    Pixels got = window_pixels();
    for (int y = 50; y < 60; ++y)
        for (int x = 50; x < 60; ++x) ASSERT_EQ(got.at(x, y), style.bg_pixel) << x << "," << y;
    xf::draw_polished(d, win, gc, style, 50, 50, 60, 60);
    got = window_pixels();
    // The fill painted this pixel and the arc passes it by, so the background colour of the style
    // shows through.
    EXPECT_EQ(got.at(50, 50), style.bg_pixel) << "the outline's corner is an arc";
    EXPECT_EQ(got.at(50, 55), style.line_pixel);

    // Radius 0 outlines with a plain rectangle, corner included.
    SStyle square = make_style(d, screen, 0, 1);
    xf::draw_polished(d, win, gc, square, 100, 50, 110, 60);
    got = window_pixels();
    EXPECT_EQ(got.at(100, 50), square.line_pixel);
    EXPECT_EQ(got.at(110, 60), square.line_pixel);
}

// Polish is requested here, yet without a card the shell ignores the colour argument and fills
// with the GC's foreground, as the unpolished one does.
TEST_F(Classic16, ShellFallsBackToAPlainFill) {
    const unsigned long fg = xf::alloc_color_cached(d, screen, 0, 255, 0);
    XSetForeground(d, gc, fg);
    xf::shell_rounded_flag() = true;
    xf::draw_shell(d, win, gc, style, {255, 255, 255}, true, 0.3, 20, 20, 220, 140, true);
    EXPECT_FALSE(xf::shell_rounded_flag());
    const Pixels got = window_pixels();
    EXPECT_EQ(got.at(20, 20), fg);
    EXPECT_EQ(got.at(219, 139), fg);
    EXPECT_EQ(got.at(220, 140), background());
}

}  // namespace
