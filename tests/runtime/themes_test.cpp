// The theme catalogue by its properties: every theme's text readable on its
// grounds, its dark flag true to its colours, every id and name unique and
// fit for the command line, dark themes listed before light ones. (The ids,
// their order and descriptions are the --theme list, pinned in the options
// test.)
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "mosskit/runtime/theme.hpp"

namespace {

// WCAG's least contrast for body text, and for large text and the user
// interface's other parts (the muted axis labels and disabled text).
constexpr double kTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0;

std::string hex(Rgb8 c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// Relative luminance order, by the contrast against black.
bool darker(Rgb8 a, Rgb8 b) { return mk_contrast_ratio(a, Rgb8{0, 0, 0}) < mk_contrast_ratio(b, Rgb8{0, 0, 0}); }

TEST(Themes, TextIsReadableOnEveryThemesGrounds) {
    for (const MkTheme& theme : kMkThemes) {
        SCOPED_TRACE(theme.id);
        EXPECT_GE(mk_contrast_ratio(theme.foreground, theme.background), kTextContrast);
        EXPECT_GE(mk_contrast_ratio(theme.foreground, theme.surface), kLargeTextContrast);
        EXPECT_GE(mk_contrast_ratio(theme.muted, theme.background), kLargeTextContrast);
        // Dark themes are light text on a dark ground, light ones the reverse.
        EXPECT_EQ(theme.dark != 0, darker(theme.background, theme.foreground)) << hex(theme.background);
    }
}

TEST(Themes, IdsAndNamesAreUniqueAndDarkThemesComeFirst) {
    ASSERT_EQ(std::size(kMkThemes), static_cast<std::size_t>(kMkThemeCount));
    std::set<std::string> ids, names;
    bool light_seen = false;
    for (const MkTheme& theme : kMkThemes) {
        SCOPED_TRACE(theme.id);
        EXPECT_TRUE(ids.insert(theme.id).second) << "id twice";
        EXPECT_TRUE(names.insert(theme.name).second) << "name twice";
        ASSERT_NE(theme.description, nullptr);
        EXPECT_NE(std::string(theme.description), "");
        // Typed after --theme and MOSSKIT_THEME: lower case, digits and dashes.
        for (const char* c = theme.id; *c; ++c)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(*c)) || std::isdigit(static_cast<unsigned char>(*c)) ||
                        *c == '-')
                << "'" << *c << "'";
        if (!theme.dark) light_seen = true;
        EXPECT_FALSE(theme.dark && light_seen) << "a dark theme after a light one";
    }
}

TEST(Themes, TheSelectionStandsOutFromTheSurfaceAndIsTheThemesWhereItDid) {
    for (const MkTheme& theme : kMkThemes) {
        SCOPED_TRACE(theme.id);
        const Rgb8 selection = mk_theme_selection(theme);
        EXPECT_GE(mk_contrast_ratio(selection, theme.surface), kMkSelectionContrast);
        if (mk_contrast_ratio(theme.selection, theme.surface) >= kMkSelectionContrast) {
            EXPECT_EQ(hex(selection), hex(theme.selection));
        }
    }
    // Equal colours have the ratio 1, black on white 21.
    EXPECT_DOUBLE_EQ(mk_contrast_ratio(Rgb8{7, 54, 66}, Rgb8{7, 54, 66}), 1.0);
    EXPECT_NEAR(mk_contrast_ratio(Rgb8{0, 0, 0}, Rgb8{255, 255, 255}), 21.0, 1e-9);
}

TEST(Themes, EightLineColoursApartFromEachOtherAndTheBackground) {
    std::vector<const MkTheme*> looks = {nullptr};
    for (const MkTheme& theme : kMkThemes) looks.push_back(&theme);
    for (const MkTheme* theme : looks) {
        SCOPED_TRACE(theme ? theme->id : "unthemed");
        const auto colours = mk_line_colours(theme);
        EXPECT_EQ(hex(colours[0]), "#c8781e");  // the primary line's orange, in every look
        const Rgb8 background = theme ? theme->background : Rgb8{255, 255, 255};
        for (int i = 0; i < kMkLineColours; ++i) {
            EXPECT_GE(mk_colour_distance(colours[i], background), kMkLineBackground) << i;
            for (int j = i + 1; j < kMkLineColours; ++j)
                EXPECT_GE(mk_colour_distance(colours[i], colours[j]), kMkLineDistance) << i << " " << j;
        }
    }
    // A theme's own colours come first where they are far enough apart: Nord's
    // blue does, its cyan (9.6 from the blue) does not.
    const MkTheme& nord = kMkThemes[6];
    ASSERT_STREQ(nord.id, "nord");
    const auto colours = mk_line_colours(&nord);
    EXPECT_EQ(hex(colours[1]), hex(nord.blue));
    for (const Rgb8 c : colours) EXPECT_NE(hex(c), hex(nord.cyan));
    EXPECT_NEAR(mk_colour_distance(Rgb8{10, 20, 30}, Rgb8{10, 20, 30}), 0.0, 1e-9);
}

TEST(Themes, ActiveThemeStartsEmpty) {
    EXPECT_EQ(mk_theme_active_ref(), nullptr);
    mk_theme_active_ref() = &kMkThemes[6];
    EXPECT_EQ(mk_theme_active_ref(), &kMkThemes[6]);
}

}  // namespace
