// Resolving style names with the manager's fallbacks.
#include <gtest/gtest.h>

#include "mosskit/draw/style.hpp"

namespace {

SStyle named(const std::string& name, int radius) {
    SStyle s;
    s.name = name;
    s.radius = radius;  // tells records apart
    s.rgb_valid = true;
    return s;
}

TEST(StyleResolve, EmptyManagerGivesTheEmptyStyle) {
    SStyle_Manager m;
    for (const char* name : {"", "default", "dark"}) {
        SStyle s = m.resolve(name);
        EXPECT_EQ(s.bg_pixel, 0u);
        EXPECT_EQ(s.alt_pixel, 0u);
        EXPECT_EQ(s.line_pixel, 0u);
        EXPECT_EQ(s.text_pixel, 0u);
        EXPECT_EQ(s.bg_rgb, (Srgb{0, 0, 0}));
        EXPECT_EQ(s.text_rgb, (Srgb{0, 0, 0}));
        EXPECT_FALSE(s.rgb_valid);
        EXPECT_EQ(s.radius, 0);
        EXPECT_EQ(s.line_width, 1);
        EXPECT_EQ(s.font, nullptr);
        EXPECT_TRUE(s.name.empty());
        EXPECT_EQ(mk_style_font_height(s), 0);
    }
}

TEST(StyleResolve, NamesAndFallbacks) {
    SStyle_Manager m;
    m.styles = {named("default", 1), named("dark", 2), named("default", 3)};
    m.current = 1;
    const struct {
        const char* name;
        int radius;
    } cases[] = {
        {"default", 1},   // the first of two with the same name
        {"dark", 2},
        {"", 2},          // empty name: the current style
        {"missing", 2},   // unknown name: the current style, not an error
        {"Dark", 2},      // names are case-sensitive
        {"dar", 2},       // and compared in full
        {"dark ", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(m.resolve(c.name).radius, c.radius) << c.name;
    EXPECT_EQ(m.current, 1);
}

TEST(StyleResolve, OutOfRangeCurrentIsResetToTheFirstStyle) {
    for (int bad : {5, 2, -1}) {
        SStyle_Manager m;
        m.styles = {named("default", 1), named("dark", 2)};
        m.current = bad;
        EXPECT_EQ(m.resolve("").radius, 1) << bad;
        EXPECT_EQ(m.current, 0) << bad;
        // A registered name does not touch current.
        m.current = bad;
        EXPECT_EQ(m.resolve("dark").radius, 2);
        EXPECT_EQ(m.current, bad);
    }
}

TEST(StyleResolve, ReturnsACopy) {
    SStyle_Manager m;
    m.styles = {named("default", 1)};
    SStyle s = m.resolve("default");
    s.radius = 99;
    EXPECT_EQ(m.resolve("default").radius, 1);
}

}  // namespace
