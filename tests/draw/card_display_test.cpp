// Cards composited onto a real window of a private Xvfb, read back with XGetImage.
#include <gtest/gtest.h>

#include "mosskit/draw/card.hpp"
#include "mosskit/runtime/theme.hpp"
#include "tests/draw/card_expect.hpp"
#include "tests/draw/x_window.hpp"

namespace {

using drawtest::expected_window;
using drawtest::mismatches;
using mktest::Pixels;

constexpr std::uint32_t kWindowBg = 0xC86432;  // (200, 100, 50)

// The card draw_card renders for these arguments with the design defaults.
xf::CardSpec card_for(int w, int h, int radius, Srgb top, Srgb bottom, Srgb border,
                      double alpha, Srgb backdrop = xf::design_ref().background) {
    const xf::Design& dz = xf::design_ref();
    return xf::CardSpec{w,          h,   radius, dz.border_width, dz.shadow_offset, dz.shadow_blur,
                        alpha * dz.shadow_strength, top, bottom, border, backdrop};
}

using Card24 = drawtest::XWindowTest<24>;

const Srgb kTop{20, 40, 60}, kBottom{60, 80, 100}, kBorder{250, 250, 250};

TEST_F(Card24, BlendsTheCardOverTheWindow) {
    ASSERT_EQ(background(), kWindowBg);
    ASSERT_TRUE(xf::draw_card(d, win, gc, 40, 40, 160, 100, 10, kTop, kBottom, kBorder, 1.0,
                              nullptr));
    const Pixels got = window_pixels();
    const xf::CardSpec spec = card_for(120, 60, 10, kTop, kBottom, kBorder, 1.0);
    EXPECT_EQ(mismatches(got, expected_window(kWinW, kWinH, kWindowBg, spec, 40, 40)), 0);

    // Spot checks of the same rule. Solid interior: the gradient row (k = 30 of 59).
    EXPECT_EQ(got.at(100, 70), 0x283C50u);  // (40.3, 60.3, 80.3)
    // The shadow below the card: background darkened, alpha strictly between.
    int iw = 0, ih = 0;
    const auto card = xf::render_card_rgba(spec, iw, ih);
    const std::uint32_t shadow = card[static_cast<std::size_t>(24 + 62) * iw + 24 + 60];
    ASSERT_GT(shadow >> 24, 0u);
    ASSERT_LT(shadow >> 24, 255u);
    const std::uint32_t a = shadow >> 24;
    const std::uint32_t want = (200 * (255 - a) / 255) << 16 | (100 * (255 - a) / 255) << 8 |
                               (50 * (255 - a) / 255);
    EXPECT_EQ(got.at(100, 102), want);
    // Outside the shadow margin nothing changed.
    EXPECT_EQ(got.at(5, 5), kWindowBg);
    EXPECT_EQ(got.at(200, 150), kWindowBg);
}

TEST_F(Card24, UsesTheCallersBackdropInTheKeyOnly) {
    const Srgb backdrop{0, 0, 255};
    ASSERT_TRUE(xf::draw_card(d, win, gc, 40, 40, 160, 100, 10, kTop, kBottom, kBorder, 1.0,
                              &backdrop));
    // The read-back succeeded, so the window, not the backdrop, shows through.
    const xf::CardSpec spec = card_for(120, 60, 10, kTop, kBottom, kBorder, 1.0, backdrop);
    EXPECT_EQ(mismatches(window_pixels(), expected_window(kWinW, kWinH, kWindowBg, spec, 40, 40)),
              0);
    xf::CardKey key{120, 60, 10, 1, 6, 16, 0.45, kTop, kBottom, kBorder, backdrop};
    EXPECT_EQ(xf::card_cache().count(key), 1u);
}

TEST_F(Card24, SameCardAtTwoPositionsRendersOnce) {
    xf::card_cache().clear();
    xf::cache_hits() = 0;
    xf::cache_misses() = 0;
    ASSERT_TRUE(xf::draw_card(d, win, gc, 10, 10, 90, 40, 8, kTop, kTop, kBorder, 0.5, nullptr));
    EXPECT_EQ(xf::cache_misses(), 1);
    EXPECT_EQ(xf::cache_hits(), 0);
    ASSERT_TRUE(
        xf::draw_card(d, win, gc, 120, 100, 200, 130, 8, kTop, kTop, kBorder, 0.5, nullptr));
    EXPECT_EQ(xf::cache_misses(), 1);
    EXPECT_EQ(xf::cache_hits(), 1);
    EXPECT_EQ(xf::card_cache().size(), 1u);
    const Pixels got = window_pixels();
    EXPECT_EQ(got.at(50, 25), 0x14283Cu);
    EXPECT_EQ(got.at(160, 115), 0x14283Cu);
    // A different alpha is a different card.
    ASSERT_TRUE(xf::draw_card(d, win, gc, 10, 10, 90, 40, 8, kTop, kTop, kBorder, 1.0, nullptr));
    EXPECT_EQ(xf::cache_misses(), 2);
}

TEST_F(Card24, RadiusIsClampedToHalfTheShorterSide) {
    xf::card_cache().clear();
    ASSERT_TRUE(xf::draw_card(d, win, gc, 20, 20, 80, 50, 40, kTop, kTop, kBorder, 1.0, nullptr));
    ASSERT_EQ(xf::card_cache().size(), 1u);
    EXPECT_EQ(xf::card_cache().begin()->first.radius, 15);
    const xf::CardSpec spec = card_for(60, 30, 15, kTop, kTop, kBorder, 1.0);
    EXPECT_EQ(mismatches(window_pixels(), expected_window(kWinW, kWinH, kWindowBg, spec, 20, 20)),
              0);
}

TEST_F(Card24, TooThinRectanglesAreRefused) {
    EXPECT_FALSE(xf::draw_card(d, win, gc, 20, 20, 120, 22, 4, kTop, kTop, kBorder, 1.0, nullptr));
    EXPECT_FALSE(xf::draw_card(d, win, gc, 20, 20, 22, 120, 4, kTop, kTop, kBorder, 1.0, nullptr));
    EXPECT_FALSE(xf::draw_card(d, win, gc, 20, 20, 10, 60, 4, kTop, kTop, kBorder, 1.0, nullptr));
    EXPECT_TRUE(xf::draw_card(d, win, gc, 20, 20, 120, 23, 1, kTop, kTop, kBorder, 0.0, nullptr));
    // The refused ones drew nothing: only the accepted 3-pixel card is there.
    const xf::CardSpec spec = card_for(100, 3, 1, kTop, kTop, kBorder, 0.0);
    EXPECT_EQ(mismatches(window_pixels(), expected_window(kWinW, kWinH, kWindowBg, spec, 20, 20)),
              0);
}

TEST_F(Card24, CardsWhollyOutsideTheWindowSucceedWithoutDrawing) {
    // Left of and above the window, shadow margin included; and past its far corner.
    EXPECT_TRUE(
        xf::draw_card(d, win, gc, -200, 20, -25, 60, 8, kTop, kTop, kBorder, 1.0, nullptr));
    EXPECT_TRUE(
        xf::draw_card(d, win, gc, 20, -100, 120, -25, 8, kTop, kTop, kBorder, 1.0, nullptr));
    EXPECT_TRUE(xf::draw_card(d, win, gc, kWinW + 24, 20, kWinW + 100, 60, 8, kTop, kTop, kBorder,
                              1.0, nullptr));
    for (unsigned long p : window_pixels().px) ASSERT_EQ(p, kWindowBg);
}

TEST_F(Card24, CardsAreClippedAtTheWindowEdges) {
    ASSERT_TRUE(
        xf::draw_card(d, win, gc, -30, -10, 60, 40, 8, kTop, kBottom, kBorder, 1.0, nullptr));
    ASSERT_TRUE(xf::draw_card(d, win, gc, 200, 130, 300, 200, 8, kTop, kBottom, kBorder, 0.0,
                              nullptr));
    Pixels want = expected_window(kWinW, kWinH, kWindowBg,
                                  card_for(90, 50, 8, kTop, kBottom, kBorder, 1.0), -30, -10);
    const xf::CardSpec second = card_for(100, 70, 8, kTop, kBottom, kBorder, 0.0);
    const Pixels corner = expected_window(kWinW, kWinH, kWindowBg, second, 200, 130);
    for (int y = 128; y < kWinH; ++y)
        for (int x = 198; x < kWinW; ++x)
            want.px[static_cast<std::size_t>(y) * kWinW + x] = corner.at(x, y);
    EXPECT_EQ(mismatches(window_pixels(), want), 0);
}

TEST_F(Card24, UnknownDrawableIsRefused) {
    EXPECT_FALSE(xf::draw_card(d, win + 0x100000, gc, 20, 20, 120, 60, 8, kTop, kTop, kBorder,
                               1.0, nullptr));
    XSync(d, False);
    EXPECT_GT(drawtest::x_errors(), 0);
}

// Real X refuses to read a window area that is off the screen; the refusal
// must neither reach the application's error handler (whose default ends the
// process) nor stop the card: it is composed over its backdrop instead.
TEST_F(Card24, UnreadableAreaGetsTheOpaqueCard) {
    // The window's right 80 pixels are off the screen.
    const Window half = make_window(kScreenW - 120, 0, 200, 100, kWindowBg);
    const Srgb backdrop{0, 0, 255};
    xf::card_cache().clear();
    ASSERT_TRUE(xf::draw_card(d, half, gc, 40, 30, 160, 70, 8, kTop, kBottom, kBorder, 1.0,
                              &backdrop));
    XSync(d, False);
    EXPECT_EQ(drawtest::x_errors(), 0);  // the refused read stayed inside draw_card
    // The opaque image is not cached; the rendered one is.
    EXPECT_EQ(xf::card_cache().size(), 1u);

    const xf::CardSpec spec = card_for(120, 40, 8, kTop, kBottom, kBorder, 1.0, backdrop);
    int iw = 0, ih = 0;
    const std::vector<std::uint32_t> card = xf::render_card(spec, iw, ih);
    const int m = xf::card_margin(spec);
    // The visible part of the window: 120 x 100 pixels.
    const Pixels got = mktest::read_pixels(d, half, 0, 0, 120, 100);
    ASSERT_EQ(got.w, 120);
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 120; ++x) {
            const int i = x - (40 - m), j = y - (30 - m);
            const bool in_image = i >= 0 && j >= 0 && i < iw && j < ih;
            const std::uint32_t want = in_image ? card[static_cast<std::size_t>(j) * iw + i] : kWindowBg;
            wrong += got.at(x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Next to the card the backdrop shows, darkened by the shadow, not the window.
    EXPECT_EQ(got.at(20, 50) & 0xFFFF00u, 0u);
    EXPECT_GT(got.at(20, 50) & 0xFFu, 0u);
    XDestroyWindow(d, half);
}

using Card16 = drawtest::XWindowTest<16>;

TEST_F(Card16, EveryCardIsRefusedBelow24Bits) {
    ASSERT_EQ(MKXDefaultDepth(d, screen), 16);
    EXPECT_FALSE(xf::draw_card(d, win, gc, 40, 40, 160, 100, 10, kTop, kBottom, kBorder, 1.0,
                               nullptr));
    EXPECT_FALSE(xf::draw_card(d, win, gc, 40, 40, 160, 100, 10, kTop, kBottom, kBorder, 0.0,
                               nullptr));
    const unsigned long bg = background();
    for (unsigned long p : window_pixels().px) ASSERT_EQ(p, bg);
}

}  // namespace

// A large card is drawn as the blended ring around its plain core plus row
// fills of the core; the window must end up exactly as with one blended image,
// also where the window's edge cuts through the ring and the core.
TEST_F(Card24, LargeCardsMatchTheBlendRuleWholeAndClipped) {
    constexpr int kW = 700, kH = 500;
    const Window big = make_window(0, 0, kW, kH, kWindowBg);
    GC big_gc = XCreateGC(d, big, 0, nullptr);
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {{60, 50, 640, 430}, {-120, 300, 420, 600}, {400, -80, 760, 260}};
    for (const Case& c : cases) {
        XSetForeground(d, big_gc, kWindowBg);
        XFillRectangle(d, big, big_gc, 0, 0, kW, kH);
        xf::card_cache().clear();
        ASSERT_TRUE(xf::draw_card(d, big, big_gc, c.x0, c.y0, c.x1, c.y1, 18, kTop, kBottom,
                                  kBorder, 1.0, nullptr));
        const xf::CardSpec spec =
            card_for(c.x1 - c.x0, c.y1 - c.y0, 18, kTop, kBottom, kBorder, 1.0);
        EXPECT_EQ(mismatches(mktest::read_pixels(d, big, 0, 0, kW, kH),
                             expected_window(kW, kH, kWindowBg, spec, c.x0, c.y0)),
                  0)
            << "card at " << c.x0 << "," << c.y0;
    }
    XFreeGC(d, big_gc);
    XDestroyWindow(d, big);
}
