// Corner radii, rounded hit tests and gradient colours of polished surfaces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mosskit/draw/rounded.hpp"
#include "mosskit/runtime/theme.hpp"

namespace {

void set_rounded_env(const char* value) {
#if defined(_WIN32)
    _putenv_s("MOSSKIT_ROUNDED", value ? value : "");  // "" removes it on Windows
#else
    if (value)
        setenv("MOSSKIT_ROUNDED", value, 1);
    else
        unsetenv("MOSSKIT_ROUNDED");
#endif
}

class RoundedLook : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = xf::design_ref();
        xf::design_ref().enabled = true;
        set_rounded_env(nullptr);
    }
    void TearDown() override {
        xf::design_ref() = saved_;
        set_rounded_env(nullptr);
    }
    xf::Design saved_;
};

TEST(RadiusFor, Table) {
    const struct {
        int w, h, fh, radius;
    } cases[] = {
        {120, 34, 0, 8},    // button: base 16 x 0.5
        {920, 220, 0, 18},  // panel: 16 x 1.1 = 17.6
        {300, 10, 0, 5},    // wide counts as large (18), then limited to 10 / 2
        {10, 90, 0, 5},     // tall counts as large too
        {299, 89, 0, 8},    // just below both thresholds
        {120, 34, 20, 10},  // a taller font raises the base
        {120, 34, 50, 17},  // base capped at 40 -> 20, limited to 34 / 2
        {920, 220, 50, 44}, // 40 x 1.1
        {0, 0, 0, 0},
        {-10, 20, 0, 0},  // never negative
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xf::radius_for(c.w, c.h, c.fh), c.radius) << c.w << "x" << c.h << " fh " << c.fh;
    }
}

// How far in from its side a rounded outline lies over a band of rows.
TEST(RoundedSideInset, Table) {
    const struct {
        int radius, box_top, box_bottom, top, bottom, inset;
    } cases[] = {
        {6, 0, 19, 6, 13, 0},    // the straight part only
        {6, 0, 19, 3, 13, 1},    // 3 rows into the top corner: 6 - sqrt(27) = 0.8
        {6, 0, 19, 6, 16, 1},    // the same from the bottom one
        {6, 0, 19, 0, 19, 6},    // the corner's first row: the whole radius
        {9, 1, 20, 3, 18, 4},    // a pill: 7 rows into a radius of 9, 3.3
        {0, 0, 19, 0, 19, 0},    // square corners
        {6, 10, 29, 0, 40, 6},   // rows beyond the box count as the corner's end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xf::rounded_side_inset(c.radius, c.box_top, c.box_bottom, c.top, c.bottom), c.inset)
            << "r " << c.radius << " rows " << c.top << ".." << c.bottom;
    }
}

TEST(ControlRadiusFor, AlwaysUsesTheSmallFactor) {
    EXPECT_EQ(xf::control_radius_for(920, 220, 0), 8);
    EXPECT_EQ(xf::control_radius_for(120, 34, 0), 8);
    EXPECT_EQ(xf::control_radius_for(120, 34, 50), 17);
    EXPECT_EQ(xf::control_radius_for(12, 6, 0), 3);
}

TEST_F(RoundedLook, ContainsSkipsCutOffCornersOnlyInTheRoundedLook) {
    // A 120 x 34 button at (10, 20) with the hit-test radius radius_for(120, 34, 0) = 8.
    const int x0 = 10, y0 = 20, x1 = 130, y1 = 54, r = 8;
    const struct {
        int px, py;
        bool rounded, classic;
    } cases[] = {
        {10, 20, false, true},   // top-left corner
        {130, 54, false, true},  // bottom-right corner
        {12, 22, false, true},   // still outside the arc: 6^2 + 6^2 > 8^2
        {13, 23, true, true},    // 5^2 + 5^2 <= 8^2
        {18, 20, true, true},    // top edge past the corner
        {10, 37, true, true},    // middle of the left edge
        {70, 37, true, true},    // centre
        {9, 37, false, false},   // outside
        {70, 55, false, false},  // below
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xf::rounded_contains(c.px, c.py, x0, y0, x1, y1, r), c.rounded)
            << "rounded " << c.px << "," << c.py;
    }
    xf::design_ref().enabled = false;
    for (const auto& c : cases) {
        EXPECT_EQ(xf::rounded_contains(c.px, c.py, x0, y0, x1, y1, r), c.classic)
            << "classic " << c.px << "," << c.py;
    }
}

TEST_F(RoundedLook, ContainsLimitsTheRadiusToHalfTheShorterSide) {
    // 20 x 6 rectangle, radius 40 -> 3.
    EXPECT_FALSE(xf::rounded_contains(0, 0, 0, 0, 20, 6, 40));
    EXPECT_TRUE(xf::rounded_contains(3, 0, 0, 0, 20, 6, 40));
    EXPECT_TRUE(xf::rounded_contains(0, 3, 0, 0, 20, 6, 40));
    // Radius 0 is a plain rectangle.
    EXPECT_TRUE(xf::rounded_contains(0, 0, 0, 0, 20, 6, 0));
}

TEST_F(RoundedLook, EnvironmentIsReadAtEveryCall) {
    const struct {
        const char* value;
        bool active;
    } cases[] = {
        {nullptr, true}, {"off", false}, {"0", false}, {"OFF", true},
        {"false", true}, {"no", true},   {"1", true},
    };
    for (const auto& c : cases) {
        set_rounded_env(c.value);
        EXPECT_EQ(xf::rounded_look_active(), c.active) << (c.value ? c.value : "(unset)");
        // The hit test follows the same switch.
        EXPECT_EQ(xf::rounded_contains(10, 20, 10, 20, 130, 54, 8), !c.active);
    }
    set_rounded_env(nullptr);
    xf::design_ref().enabled = false;
    EXPECT_FALSE(xf::rounded_look_active());
}

TEST(PolishedColours, TintAndShade) {
    // c + (255 - c) * 0.07 and c - c * 0.05, rounded.
    EXPECT_EQ(xf::tint({100, 200, 0}), (Srgb{111, 204, 18}));
    EXPECT_EQ(xf::shade({100, 200, 0}), (Srgb{95, 190, 0}));
    EXPECT_EQ(xf::tint({255, 255, 255}), (Srgb{255, 255, 255}));
    EXPECT_EQ(xf::shade({255, 255, 255}), (Srgb{242, 242, 242}));
    EXPECT_EQ(xf::tint({13, 17, 23}), (Srgb{30, 34, 39}));
}

}  // namespace
