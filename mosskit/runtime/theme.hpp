// The twelve built-in colour themes, the active theme, and the design record
// that applying a theme switches on.
#pragma once

#include <array>
#include <cstdint>

#include "mosskit/runtime/color.hpp"

struct Rgb8 {
    std::uint8_t r, g, b;
};

struct MkTheme {
    const char* id;           // --theme / MOSSKIT_THEME name
    const char* name;         // display name
    const char* description;  // shown by the theme list
    std::uint8_t dark;        // 1 dark, 0 light
    Rgb8 background, foreground, surface, accent, selection, border, muted, success, warning,
        danger, blue, green, yellow, red, purple, cyan, orange, extra;
};

inline constexpr int kMkThemeCount = 12;
extern const MkTheme kMkThemes[kMkThemeCount];

// The theme the options resolved; null when none was chosen.
const MkTheme*& mk_theme_active_ref();

// Switches the design record on for a theme, unless MOSSKIT_ROUNDED is "0" or "off".
void mk_apply_design(const MkTheme* theme);

inline Srgb mk_srgb(Rgb8 c) { return Srgb{c.r, c.g, c.b}; }

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double mk_contrast_ratio(Rgb8 a, Rgb8 b);

// What tells a selected row apart from a normal one (the theme's surface):
// the theme's selection colour, or, where that is too close to the surface
// (several themes' are, two exactly equal), the least blend of it towards the
// accent that stands out by a contrast ratio of kMkSelectionContrast.
inline constexpr double kMkSelectionContrast = 1.4;
Rgb8 mk_theme_selection(const MkTheme& theme);

// How far apart two colours look: the distance of their CIELAB values (CIE76;
// about 2 is just noticeable, 20 tells two lines apart at a glance).
double mk_colour_distance(Rgb8 a, Rgb8 b);

// Eight line colours for a theme (null: the unthemed look), each at least
// kMkLineDistance from the others and kMkLineBackground from the background:
// the primary line's orange (200, 120, 30), then the theme's blue, green, purple, red,
// cyan, yellow and its extra colour, passing over those too close, and
// filled up from a list of hues made for light or dark backgrounds.
inline constexpr int kMkLineColours = 8;
inline constexpr double kMkLineDistance = 20;
inline constexpr double kMkLineBackground = 30;
std::array<Rgb8, kMkLineColours> mk_line_colours(const MkTheme* theme);

namespace xf {

// The initial values are also the values a theme writes, except enabled,
// shadow_strength and background.
struct Design {
    bool enabled = false;
    double radius_scale_large = 1.1;
    double radius_scale_small = 0.5;
    double pad_scale = 0.9;
    std::int32_t radius_base = 16;  // pixels
    std::int32_t border_width = 1;  // pixels
    std::int32_t shadow_offset = 6;  // pixels
    std::int32_t shadow_blur = 16;   // pixels
    double shadow_strength = 0.45;
    double tint = 0.07;
    double shade = 0.05;
    Srgb background{13, 17, 23};
};

Design& design_ref();

}  // namespace xf
