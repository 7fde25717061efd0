// The theme catalogue: order, names, dark flags and all eighteen colours of
// every row, including the ones nothing in the program draws with.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "mosskit/runtime/theme.hpp"

namespace {

// The colour roles in their documented order.
constexpr Rgb8 MkTheme::*kRoles[18] = {
    &MkTheme::background, &MkTheme::foreground, &MkTheme::surface, &MkTheme::accent,
    &MkTheme::selection,  &MkTheme::border,     &MkTheme::muted,   &MkTheme::success,
    &MkTheme::warning,    &MkTheme::danger,     &MkTheme::blue,    &MkTheme::green,
    &MkTheme::yellow,     &MkTheme::red,        &MkTheme::purple,  &MkTheme::cyan,
    &MkTheme::orange,     &MkTheme::extra,
};

struct Palette {
    const char* id;
    const char* colours_0_9;    // background .. danger, as #rrggbb
    const char* colours_10_17;  // blue .. extra
};

const Palette kPalettes[] = {
    {"github-dark",
     "#0d1117 #e6edf3 #161b22 #2f81f7 #1f6feb #30363d #8b949e #3fb950 #d29922 #f85149",
     "#2f81f7 #3fb950 #d29922 #f85149 #bc8cff #39c5cf #db6d28 #f778ba"},
    {"one-dark",
     "#282c34 #abb2bf #21252b #61afef #3e4451 #4b5263 #828997 #98c379 #e5c07b #e06c75",
     "#61afef #98c379 #e5c07b #e06c75 #c678dd #56b6c2 #d19a66 #abb2bf"},
    {"dracula",
     "#282a36 #f8f8f2 #343746 #bd93f9 #44475a #44475a #6272a4 #50fa7b #f1fa8c #ff5555",
     "#bd93f9 #50fa7b #f1fa8c #ff5555 #ff79c6 #8be9fd #ffb86c #f8f8f2"},
    {"monokai",
     "#272822 #f8f8f2 #3e3d31 #66d9ef #49483e #75715e #a59f85 #a6e22e #e6db74 #f92672",
     "#66d9ef #a6e22e #e6db74 #f92672 #ae81ff #a1efe4 #fd971f #f8f8f2"},
    {"tokyo-night",
     "#1a1b26 #c0caf5 #24283b #7aa2f7 #292e42 #3b4261 #9aa5ce #9ece6a #e0af68 #f7768e",
     "#7aa2f7 #9ece6a #e0af68 #f7768e #bb9af7 #7dcfff #ff9e64 #73daca"},
    {"catppuccin-mocha",
     "#1e1e2e #cdd6f4 #313244 #cba6f7 #45475a #585b70 #a6adc8 #a6e3a1 #f9e2af #f38ba8",
     "#89b4fa #a6e3a1 #f9e2af #f38ba8 #cba6f7 #94e2d5 #fab387 #f5c2e7"},
    {"nord",
     "#2e3440 #eceff4 #3b4252 #88c0d0 #434c5e #4c566a #d8dee9 #a3be8c #ebcb8b #bf616a",
     "#88c0d0 #a3be8c #ebcb8b #bf616a #b48ead #8fbcbb #d08770 #81a1c1"},
    {"solarized-dark",
     "#002b36 #93a1a1 #073642 #268bd2 #073642 #586e75 #839496 #859900 #b58900 #dc322f",
     "#268bd2 #859900 #b58900 #dc322f #6c71c4 #2aa198 #cb4b16 #d33682"},
    {"gruvbox-dark",
     "#282828 #ebdbb2 #3c3836 #83a598 #504945 #665c54 #bdae93 #b8bb26 #fabd2f #fb4934",
     "#83a598 #b8bb26 #fabd2f #fb4934 #d3869b #8ec07c #fe8019 #ebdbb2"},
    {"github-light",
     "#ffffff #1f2328 #f6f8fa #0969da #ddf4ff #d0d7de #59636e #1a7f37 #9a6700 #cf222e",
     "#0969da #1a7f37 #9a6700 #cf222e #8250df #1b7c83 #bc4c00 #bf3989"},
    {"catppuccin-latte",
     "#eff1f5 #4c4f69 #e6e9ef #8839ef #ccd0da #bcc0cc #5c5f77 #2f8a20 #df8e1d #d20f39",
     "#1e66f5 #2f8a20 #df8e1d #d20f39 #8839ef #179299 #fe640b #ea76cb"},
    {"solarized-light",
     "#fdf6e3 #586e75 #eee8d5 #268bd2 #eee8d5 #93a1a1 #657b83 #6b7f00 #b58900 #dc322f",
     "#268bd2 #6b7f00 #b58900 #dc322f #6c71c4 #2aa198 #cb4b16 #d33682"},
};

std::string hex(Rgb8 c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

TEST(Themes, IdsNamesAndDarkFlagsInTableOrder) {
    struct Entry {
        const char* id;
        const char* name;
        int dark;
    };
    const Entry want[] = {
        {"github-dark", "GitHub Dark", 1},       {"one-dark", "One Dark", 1},
        {"dracula", "Dracula", 1},               {"monokai", "Monokai", 1},
        {"tokyo-night", "Tokyo Night", 1},       {"catppuccin-mocha", "Catppuccin Mocha", 1},
        {"nord", "Nord", 1},                     {"solarized-dark", "Solarized Dark", 1},
        {"gruvbox-dark", "Gruvbox Dark", 1},     {"github-light", "GitHub Light", 0},
        {"catppuccin-latte", "Catppuccin Latte", 0}, {"solarized-light", "Solarized Light", 0},
    };
    ASSERT_EQ(kMkThemeCount, 12);
    for (int i = 0; i < kMkThemeCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(kMkThemes[i].id, want[i].id);
        EXPECT_STREQ(kMkThemes[i].name, want[i].name);
        EXPECT_EQ(kMkThemes[i].dark, want[i].dark);
        EXPECT_NE(kMkThemes[i].description, nullptr);
    }
    EXPECT_STREQ(kMkThemes[2].description,
                 "Dark purple-grey with candy-bright pink, purple, green and cyan.");
}

TEST(Themes, EveryColourOfEveryTheme) {
    ASSERT_EQ(std::size(kPalettes), static_cast<std::size_t>(kMkThemeCount));
    for (int i = 0; i < kMkThemeCount; ++i) {
        const MkTheme& theme = kMkThemes[i];
        const Palette& palette = kPalettes[i];
        ASSERT_STREQ(theme.id, palette.id);
        std::istringstream colours(std::string(palette.colours_0_9) + " " + palette.colours_10_17);
        for (int role = 0; role < 18; ++role) {
            std::string want;
            colours >> want;
            EXPECT_EQ(hex(theme.*kRoles[role]), want) << theme.id << " colour " << role;
        }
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
        EXPECT_EQ(hex(colours[0]), "#c8781e");  // the orange the first line always had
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
