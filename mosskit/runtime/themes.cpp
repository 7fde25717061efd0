// The theme catalogue: twelve rows, colours in the MkTheme field order
// (background, foreground, surface, accent, selection, border, muted, success,
// warning, danger, blue, green, yellow, red, purple, cyan, orange, extra).
#include "mosskit/runtime/theme.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// 0xRRGGBB, as the colours are usually written.
constexpr Rgb8 rgb(std::uint32_t hex) {
    // Each cast keeps the low eight bits, which drops the channels above: 0x0d1117 shifted by 8 is
    // 0x0d11, kept as 0x11, so the colour becomes (13, 17, 23).
    return Rgb8{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
                static_cast<std::uint8_t>(hex)};
}

}  // namespace

// Table order is the order of the theme list and of the name lookup.
constexpr MkTheme kMkThemes[kMkThemeCount] = {
    {"github-dark", "GitHub Dark",
     "GitHub Primer dark; most-installed VS Code color theme family.", 1,
     rgb(0x0d1117), rgb(0xe6edf3), rgb(0x161b22), rgb(0x2f81f7), rgb(0x1f6feb), rgb(0x30363d),
     rgb(0x8b949e), rgb(0x3fb950), rgb(0xd29922), rgb(0xf85149), rgb(0x2f81f7), rgb(0x3fb950),
     rgb(0xd29922), rgb(0xf85149), rgb(0xbc8cff), rgb(0x39c5cf), rgb(0xdb6d28), rgb(0xf778ba)},
    {"one-dark", "One Dark",
     "Atom One Dark blue-grey dark theme.", 1,
     rgb(0x282c34), rgb(0xabb2bf), rgb(0x21252b), rgb(0x61afef), rgb(0x3e4451), rgb(0x4b5263),
     rgb(0x828997), rgb(0x98c379), rgb(0xe5c07b), rgb(0xe06c75), rgb(0x61afef), rgb(0x98c379),
     rgb(0xe5c07b), rgb(0xe06c75), rgb(0xc678dd), rgb(0x56b6c2), rgb(0xd19a66), rgb(0xabb2bf)},
    {"dracula", "Dracula",
     "Dark purple-grey with candy-bright pink, purple, green and cyan.", 1,
     rgb(0x282a36), rgb(0xf8f8f2), rgb(0x343746), rgb(0xbd93f9), rgb(0x44475a), rgb(0x44475a),
     rgb(0x6272a4), rgb(0x50fa7b), rgb(0xf1fa8c), rgb(0xff5555), rgb(0xbd93f9), rgb(0x50fa7b),
     rgb(0xf1fa8c), rgb(0xff5555), rgb(0xff79c6), rgb(0x8be9fd), rgb(0xffb86c), rgb(0xf8f8f2)},
    {"monokai", "Monokai",
     "Sublime-era olive-black with hot pink, lime and orange.", 1,
     rgb(0x272822), rgb(0xf8f8f2), rgb(0x3e3d31), rgb(0x66d9ef), rgb(0x49483e), rgb(0x75715e),
     rgb(0xa59f85), rgb(0xa6e22e), rgb(0xe6db74), rgb(0xf92672), rgb(0x66d9ef), rgb(0xa6e22e),
     rgb(0xe6db74), rgb(0xf92672), rgb(0xae81ff), rgb(0xa1efe4), rgb(0xfd971f), rgb(0xf8f8f2)},
    {"tokyo-night", "Tokyo Night",
     "Deep blue-black city-night palette with neon blue and violet.", 1,
     rgb(0x1a1b26), rgb(0xc0caf5), rgb(0x24283b), rgb(0x7aa2f7), rgb(0x292e42), rgb(0x3b4261),
     rgb(0x9aa5ce), rgb(0x9ece6a), rgb(0xe0af68), rgb(0xf7768e), rgb(0x7aa2f7), rgb(0x9ece6a),
     rgb(0xe0af68), rgb(0xf7768e), rgb(0xbb9af7), rgb(0x7dcfff), rgb(0xff9e64), rgb(0x73daca)},
    {"catppuccin-mocha", "Catppuccin Mocha",
     "Soothing pastel dark flavour of Catppuccin.", 1,
     rgb(0x1e1e2e), rgb(0xcdd6f4), rgb(0x313244), rgb(0xcba6f7), rgb(0x45475a), rgb(0x585b70),
     rgb(0xa6adc8), rgb(0xa6e3a1), rgb(0xf9e2af), rgb(0xf38ba8), rgb(0x89b4fa), rgb(0xa6e3a1),
     rgb(0xf9e2af), rgb(0xf38ba8), rgb(0xcba6f7), rgb(0x94e2d5), rgb(0xfab387), rgb(0xf5c2e7)},
    {"nord", "Nord",
     "Arctic north-bluish polar-night and frost palette.", 1,
     rgb(0x2e3440), rgb(0xeceff4), rgb(0x3b4252), rgb(0x88c0d0), rgb(0x434c5e), rgb(0x4c566a),
     rgb(0xd8dee9), rgb(0xa3be8c), rgb(0xebcb8b), rgb(0xbf616a), rgb(0x88c0d0), rgb(0xa3be8c),
     rgb(0xebcb8b), rgb(0xbf616a), rgb(0xb48ead), rgb(0x8fbcbb), rgb(0xd08770), rgb(0x81a1c1)},
    {"solarized-dark", "Solarized Dark",
     "CIELAB-designed low-contrast teal-on-navy classic.", 1,
     rgb(0x002b36), rgb(0x93a1a1), rgb(0x073642), rgb(0x268bd2), rgb(0x073642), rgb(0x586e75),
     rgb(0x839496), rgb(0x859900), rgb(0xb58900), rgb(0xdc322f), rgb(0x268bd2), rgb(0x859900),
     rgb(0xb58900), rgb(0xdc322f), rgb(0x6c71c4), rgb(0x2aa198), rgb(0xcb4b16), rgb(0xd33682)},
    {"gruvbox-dark", "Gruvbox Dark",
     "Warm retro-groove browns, cream, mustard and orange.", 1,
     rgb(0x282828), rgb(0xebdbb2), rgb(0x3c3836), rgb(0x83a598), rgb(0x504945), rgb(0x665c54),
     rgb(0xbdae93), rgb(0xb8bb26), rgb(0xfabd2f), rgb(0xfb4934), rgb(0x83a598), rgb(0xb8bb26),
     rgb(0xfabd2f), rgb(0xfb4934), rgb(0xd3869b), rgb(0x8ec07c), rgb(0xfe8019), rgb(0xebdbb2)},
    {"github-light", "GitHub Light",
     "GitHub Primer light; familiar white and blue-grey.", 0,
     rgb(0xffffff), rgb(0x1f2328), rgb(0xf6f8fa), rgb(0x0969da), rgb(0xddf4ff), rgb(0xd0d7de),
     rgb(0x59636e), rgb(0x1a7f37), rgb(0x9a6700), rgb(0xcf222e), rgb(0x0969da), rgb(0x1a7f37),
     rgb(0x9a6700), rgb(0xcf222e), rgb(0x8250df), rgb(0x1b7c83), rgb(0xbc4c00), rgb(0xbf3989)},
    {"catppuccin-latte", "Catppuccin Latte",
     "Pastel light flavour of Catppuccin.", 0,
     rgb(0xeff1f5), rgb(0x4c4f69), rgb(0xe6e9ef), rgb(0x8839ef), rgb(0xccd0da), rgb(0xbcc0cc),
     rgb(0x5c5f77), rgb(0x2f8a20), rgb(0xdf8e1d), rgb(0xd20f39), rgb(0x1e66f5), rgb(0x2f8a20),
     rgb(0xdf8e1d), rgb(0xd20f39), rgb(0x8839ef), rgb(0x179299), rgb(0xfe640b), rgb(0xea76cb)},
    {"solarized-light", "Solarized Light",
     "Ink-on-cream Solarized counterpart sharing the accent set.", 0,
     rgb(0xfdf6e3), rgb(0x586e75), rgb(0xeee8d5), rgb(0x268bd2), rgb(0xeee8d5), rgb(0x93a1a1),
     rgb(0x657b83), rgb(0x6b7f00), rgb(0xb58900), rgb(0xdc322f), rgb(0x268bd2), rgb(0x6b7f00),
     rgb(0xb58900), rgb(0xdc322f), rgb(0x6c71c4), rgb(0x2aa198), rgb(0xcb4b16), rgb(0xd33682)},
};

// Hands out a reference to the one static pointer, so a caller chooses a theme by assigning to the
// result, and later calls see that value. The pointer starts null and nothing here frees what it
// points to.
const MkTheme*& mk_theme_active_ref() {
    static const MkTheme* active = nullptr;
    return active;
}

namespace {

// Undoes the sRGB transfer curve, giving light intensity from 0 to 1. Luminance and CIELAB are
// defined on such linear values, so raw channels must pass through here first: 128 is about half
// of 255 but yields only about 0.216. Channels up to 10 fall on the straight part of the curve, 11
// and above on the power part.
double linear(std::uint8_t channel) {
    double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1; green counts most because the eye
// is most sensitive to it.
double luminance(Rgb8 c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

// Mixes channel by channel on the stored sRGB values, not the linear ones. t must stay within 0 to
// 1, where 0 gives from and 1 gives to exactly; outside that range a channel could leave 0 to 255
// and wrap in the cast.
Rgb8 blend(Rgb8 from, Rgb8 to, double t) {
    // The bytes promote to int before the subtraction, so a falling channel works too: 200 towards
    // 100 at t 0.25 gives 175.
    auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    };
    return Rgb8{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

}  // namespace

double mk_contrast_ratio(Rgb8 a, Rgb8 b) {
    double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance on top makes the argument order irrelevant. The 0.05 keeps the
    // divisor above zero for black: white on black is 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Walks from the selection colour to the accent in steps of 1/40 and returns the first blend that
// reaches the contrast. Step 0 is the selection colour itself, so a theme whose own colour already
// stands out keeps it unchanged. Solarized Dark has selection and surface both at 0x073642, a
// ratio of 1, so it has to move on towards its accent.
Rgb8 mk_theme_selection(const MkTheme& theme) {
    constexpr int kSteps = 40;
    for (int i = 0; i <= kSteps; ++i) {
        Rgb8 c = blend(theme.selection, theme.accent, static_cast<double>(i) / kSteps);
        if (mk_contrast_ratio(c, theme.surface) >= kMkSelectionContrast) return c;
    }
    // Reached only when the last step, which is the accent itself, also misses the contrast;
    // callers then get a colour below kMkSelectionContrast.
    return theme.accent;
}

namespace {

constexpr Rgb8 kLinePrimary = rgb(0xc8781e);  // the primary line's orange, in every theme
// Hues to fill up with, dark enough for a light background...
constexpr Rgb8 kLinesForLight[] = {rgb(0x2878dc), rgb(0x1e9650), rgb(0xa046be), rgb(0xc82850),
                                   rgb(0x008c96), rgb(0x8c7800), rgb(0xb4328c), rgb(0x5a5a5a),
                                   rgb(0x6e8c00), rgb(0x3c3ca0)};
// ...and bright enough for a dark one.
constexpr Rgb8 kLinesForDark[] = {rgb(0x5aaaff), rgb(0x5ad278), rgb(0xc88cff), rgb(0xff6478),
                                  rgb(0x3cdcdc), rgb(0xf0dc50), rgb(0xff78d2), rgb(0xc8c8c8),
                                  rgb(0xa0e63c), rgb(0x8c8cff)};

// Converts to CIELAB by way of linear RGB and XYZ. The result holds lightness, then the green-red
// and blue-yellow axes; white comes out at about (100, 0, 0) and black at (0, 0, 0).
std::array<double, 3> lab(Rgb8 c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    // Dividing x and z by the D65 white point brings white to about 1 on all three axes, which is
    // what makes greys come out nearly neutral; y needs no division as its weights already add up
    // to 1.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The cube root is infinitely steep at zero, so very dark values use a straight line that
    // meets it near 0.008856.
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

}  // namespace

double mk_colour_distance(Rgb8 a, Rgb8 b) {
    const auto p = lab(a), q = lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// Picks greedily: candidates are tried in order of preference, and each is kept only if it is far
// enough from the background and from those already kept. An early choice is never revised, so
// reordering the candidates changes the colours of existing lines. In GitHub Dark the theme's
// yellow lies only about 18 from the primary orange, under the 20 required, and is passed over.
std::array<Rgb8, kMkLineColours> mk_line_colours(const MkTheme* theme) {
    std::vector<Rgb8> candidates = {kLinePrimary};
    if (theme)
        candidates.insert(candidates.end(), {theme->blue, theme->green, theme->purple, theme->red,
                                             theme->cyan, theme->yellow, theme->extra});
    // Without a theme the light hues are used, which matches the white background assumed below.
    const bool dark = theme && theme->dark;
    if (dark)
        candidates.insert(candidates.end(), std::begin(kLinesForDark), std::end(kLinesForDark));
    else
        candidates.insert(candidates.end(), std::begin(kLinesForLight), std::end(kLinesForLight));
    const Rgb8 background = theme ? theme->background : rgb(0xffffff);
    std::array<Rgb8, kMkLineColours> chosen{};
    int n = 0;
    for (Rgb8 c : candidates) {
        if (n == kMkLineColours) break;
        bool apart = mk_colour_distance(c, background) >= kMkLineBackground;
        // Stops at the first clash. Since each new colour is checked against all earlier ones,
        // every pair among the first n keeps the distance.
        for (int i = 0; i < n && apart; ++i) apart = mk_colour_distance(c, chosen[i]) >= kMkLineDistance;
        if (apart) chosen[n++] = c;
    }
    // The lists above leave none short; should one, its last colour repeats.
    for (int i = n; i < kMkLineColours; ++i) chosen[i] = chosen[n > 0 ? n - 1 : 0];
    return chosen;
}
