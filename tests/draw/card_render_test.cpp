// Card images rendered in software, and the card cache key.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "mosskit/draw/card.hpp"

namespace {

using xf::CardSpec;

// 20 x 10 card, radius 4, no border, no shadow.
CardSpec plain_card() {
    CardSpec s;
    s.width = 20;
    s.height = 10;
    s.radius = 4;
    s.top = {0, 0, 0};
    s.bottom = {90, 180, 45};
    s.backdrop = {100, 100, 100};
    return s;
}

// The same card with the design's default shadow (offset 6, blur 16, dark strength).
CardSpec shadowed_card() {
    CardSpec s = plain_card();
    s.shadow_dy = 6;
    s.shadow_blur = 16;
    s.shadow_alpha = 0.45;
    return s;
}

struct Image {
    std::vector<std::uint32_t> px;
    int w = 0;
    int h = 0;
    int margin = 0;
    // Word at card coordinates (c, k); the card's top-left pixel is (0, 0).
    std::uint32_t at(int c, int k) const {
        return px[static_cast<std::size_t>(k + margin) * w + (c + margin)];
    }
};

Image rgba(const CardSpec& s) {
    Image im;
    im.px = xf::render_card_rgba(s, im.w, im.h);
    im.margin = xf::card_margin(s);
    return im;
}

Image opaque(const CardSpec& s) {
    Image im;
    im.px = xf::render_card(s, im.w, im.h);
    im.margin = xf::card_margin(s);
    return im;
}

std::uint32_t alpha_of(std::uint32_t w) { return w >> 24; }

TEST(CardRender, ImageSizeAndMarginWithAndWithoutShadow) {
    Image flat = rgba(plain_card());
    EXPECT_EQ(flat.margin, 2);
    EXPECT_EQ(flat.w, 24);
    EXPECT_EQ(flat.h, 14);
    EXPECT_EQ(flat.px.size(), 24u * 14u);

    // |6| + 16 + 2 on every side: 48 pixels wider and higher than the card.
    Image shadowed = rgba(shadowed_card());
    EXPECT_EQ(shadowed.margin, 24);
    EXPECT_EQ(shadowed.w, 68);
    EXPECT_EQ(shadowed.h, 58);

    CardSpec up = shadowed_card();
    up.shadow_dy = -6;  // the margin uses the offset's size
    EXPECT_EQ(xf::card_margin(up), 24);
}

TEST(CardRender, WithoutShadowEverythingOutsideTheCardIsTransparent) {
    Image im = rgba(plain_card());
    // Margin rows and columns.
    for (int i = 0; i < im.w; ++i) {
        EXPECT_EQ(im.px[i], 0u);
        EXPECT_EQ(im.px[static_cast<std::size_t>(im.h - 1) * im.w + i], 0u);
    }
    // The corner pixels lie outside the rounded edge (distance 0.95 from it).
    EXPECT_EQ(im.at(0, 0), 0u);
    EXPECT_EQ(im.at(19, 0), 0u);
    EXPECT_EQ(im.at(0, 9), 0u);
    EXPECT_EQ(im.at(19, 9), 0u);
}

TEST(CardRender, PixelsStraddlingTheRoundedEdgeGetPartialAlpha) {
    Image im = rgba(plain_card());
    // (1, 1): distance -0.4645, coverage 0.9645 -> alpha 246.
    // (0, 1): distance 0.3012, coverage 0.1988 -> alpha 51.
    EXPECT_EQ(alpha_of(im.at(1, 1)), 246u);
    EXPECT_EQ(alpha_of(im.at(0, 1)), 51u);
    // Without a shadow the colour of a partial pixel is the plain row colour (row 1 of 9).
    EXPECT_EQ(im.at(1, 1) & 0xFFFFFFu, 0x0A1405u);
    // Straight edges are pixel-aligned and fully covered.
    EXPECT_EQ(alpha_of(im.at(0, 5)), 255u);
}

TEST(CardRender, InteriorIsTheGradientRow) {
    Image im = rgba(plain_card());
    // Row k gets top + (bottom - top) * k / 9: (0,0,0) -> (90,180,45).
    const struct {
        int k;
        std::uint32_t word;
    } rows[] = {{0, 0xFF000000u}, {3, 0xFF1E3C0Fu}, {5, 0xFF326419u}, {9, 0xFF5AB42Du}};
    for (const auto& r : rows) EXPECT_EQ(im.at(10, r.k), r.word) << "row " << r.k;

    CardSpec one_row = plain_card();
    one_row.height = 1;  // a single row takes the top colour
    Image thin = rgba(one_row);
    EXPECT_EQ(thin.at(10, 0) & 0xFFFFFFu, 0u);
}

TEST(CardRender, BorderRampMixesTowardsTheBorderColour) {
    CardSpec s = plain_card();
    s.top = s.bottom = {0, 0, 0};
    s.border_rgb = {255, 255, 255};
    s.border = 2;
    Image im = rgba(s);
    // Middle of the left edge: distance -0.5, -1.5, -2.5 -> mix 0.75, 0.25, none.
    EXPECT_EQ(im.at(0, 5), 0xFFBFBFBFu);
    EXPECT_EQ(im.at(1, 5), 0xFF404040u);
    EXPECT_EQ(im.at(2, 5), 0xFF000000u);
    // Top edge, away from the corners, likewise.
    EXPECT_EQ(im.at(10, 0), 0xFFBFBFBFu);
    EXPECT_EQ(im.at(10, 1), 0xFF404040u);

    s.border = 0;  // no border: the edge keeps the row colour
    EXPECT_EQ(rgba(s).at(0, 5), 0xFF000000u);
}

TEST(CardRender, ShadowIsBlackWithSmoothAlphaBelowTheCard) {
    Image im = rgba(shadowed_card());
    // (10, 12): outside the card; shadow distance -3.5, u = 0.71875 -> 0.45 * 0.80719.
    EXPECT_EQ(im.at(10, 12), 93u << 24);
    // The shadow sits lower than the card: weaker above it than below it.
    EXPECT_LT(alpha_of(im.at(10, -3)), alpha_of(im.at(10, 12)));
    // Far corner of the image: no shadow left.
    EXPECT_EQ(im.px[0], 0u);
    // Inside the card the card itself is opaque.
    EXPECT_EQ(alpha_of(im.at(10, 5)), 255u);
    // An edge pixel over the shadow is more opaque than the bare coverage.
    EXPECT_GT(alpha_of(im.at(0, 1)), 51u);
}

TEST(CardRender, OpaqueCardIsComposedOverTheBackdrop) {
    Image im = opaque(shadowed_card());
    for (std::uint32_t w : im.px) ASSERT_EQ(alpha_of(w), 0u);
    // Far from the card: the backdrop itself.
    EXPECT_EQ(im.px[0], 0x646464u);
    // The shadow darkens the backdrop: 100 - 100 * 0.36323 -> 64.
    EXPECT_EQ(im.at(10, 12), 0x404040u);
    // Interior: the gradient row.
    EXPECT_EQ(im.at(10, 3), 0x1E3C0Fu);

    // Without a shadow the corner outside the card is the backdrop, and an
    // edge pixel lies between backdrop and row colour by its coverage:
    // (0, 1) covers 0.1988 of row 1 (10, 20, 5) over (100, 100, 100) -> (82, 84, 81).
    Image flat = opaque(plain_card());
    EXPECT_EQ(flat.at(0, 0), 0x646464u);
    EXPECT_EQ(flat.at(0, 1), 0x525451u);
}

// FNV-style recipe written out step by step for one key.
TEST(CardKey, HashFollowsTheRecipe) {
    xf::CardKey k{1, 2, 3, 4, 5, -6, 0.25, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {255, 0, 128}};
    const std::uint64_t p = 0x100000001b3ull;
    std::uint64_t h = 0x14650fb0739d0383ull;
    h = (h ^ 1u) * p;
    h = (h ^ 2u) * p;
    h = (h ^ 3u) * p;
    h = (h ^ 4u) * p;
    h = (h ^ 5u) * p;
    h = (h ^ 0xFFFFFFFFFFFFFFFAull) * p;  // -6 sign-extended
    h ^= std::hash<double>{}(0.25);
    h *= p;
    h = (h ^ 0x010203u) * p;
    h = (h ^ 0x040506u) * p;
    h = (h ^ 0x070809u) * p;
    h = (h ^ 0xFF0080u) * p;
    EXPECT_EQ(xf::CardKeyHash{}(k), static_cast<std::size_t>(h));

    // A zero shadow alpha leaves the double out, but the multiply stays.
    xf::CardKey flat{0, 0, 0, 0, 0, 0, 0.0, {}, {}, {}, {}};
    std::uint64_t f = 0x14650fb0739d0383ull;
    for (int i = 0; i < 7; ++i) f *= p;
    for (int i = 0; i < 4; ++i) f *= p;
    EXPECT_EQ(xf::CardKeyHash{}(flat), static_cast<std::size_t>(f));
}

TEST(CardKey, EqualityComparesEveryField) {
    const xf::CardKey base{120, 34, 8, 1, 6, 16, 0.45, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}};
    xf::CardKey same = base;
    EXPECT_TRUE(same == base);
    EXPECT_EQ(xf::CardKeyHash{}(same), xf::CardKeyHash{}(base));

    std::vector<std::function<void(xf::CardKey&)>> changes = {
        [](xf::CardKey& k) { k.width = 121; },      [](xf::CardKey& k) { k.height = 35; },
        [](xf::CardKey& k) { k.radius = 7; },       [](xf::CardKey& k) { k.border = 0; },
        [](xf::CardKey& k) { k.shadow_dy = 5; },    [](xf::CardKey& k) { k.shadow_blur = 15; },
        [](xf::CardKey& k) { k.shadow_alpha = 0.18; }, [](xf::CardKey& k) { k.top.r = 9; },
        [](xf::CardKey& k) { k.bottom.g = 9; },     [](xf::CardKey& k) { k.border_rgb.b = 0; },
        [](xf::CardKey& k) { k.backdrop.r = 1; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        xf::CardKey other = base;
        changes[i](other);
        EXPECT_FALSE(other == base) << "change " << i;
    }
}

}  // namespace
