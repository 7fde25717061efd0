/*
 * Decides when the rounded look applies and supplies its corner radii, hit test and gradient
 * colours. The radii and colours are computed from the current design record at each call. Both
 * radius functions share scaled_radius and differ only in the scale they choose.
 */
#include "mosskit/draw/rounded.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mosskit/runtime/theme.hpp"

namespace xf {

namespace {

// Corner size before the factors, however large the font.
constexpr int kRadiusBaseCap = 40;  // pixels

int scaled_radius(int width, int height, int font_height, double scale) {
    // The cap is applied before the scale and the box limit after it: a font height of 50 gives
    // base 40, scale 0.5 makes that 20, and a 30 by 100 box cuts it to 15.
    const int base =
        std::min(std::max(static_cast<int>(design_ref().radius_base), font_height), kRadiusBaseCap);
    const int r = static_cast<int>(std::lround(base * scale));
    return std::max(std::min(r, std::min(width, height) / 2), 0);
}

}  // namespace

bool rounded_look_active() {
    if (!design_ref().enabled) return false;
    const char* v = std::getenv("MOSSKIT_ROUNDED");
    return !(v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0));
}

int radius_for(int width, int height, int font_height) {
    const Design& d = design_ref();
    const bool large = height >= 90 || width >= 300;
    return scaled_radius(width, height, font_height,
                         large ? d.radius_scale_large : d.radius_scale_small);
}

int control_radius_for(int width, int height, int font_height) {
    return scaled_radius(width, height, font_height, design_ref().radius_scale_small);
}

bool rounded_contains(int px, int py, int x0, int y0, int x1, int y1, int radius) {
    if (px < x0 || px > x1 || py < y0 || py > y1) return false;
    if (!rounded_look_active() || radius <= 0) return true;
    // Half the shorter side is the limit because std::clamp below needs x0 + r <= x1 - r.
    const int r = std::min(radius, std::min(x1 - x0, y1 - y0) >> 1);
    // The nearest point of the inner rectangle is the corner's centre when the pixel lies in a
    // corner. In a box 0..20 with radius 5, (1, 1) is measured from (5, 5): 16 + 16 > 25, so it is
    // outside.
    const int cx = std::clamp(px, x0 + r, x1 - r);
    const int cy = std::clamp(py, y0 + r, y1 - r);
    const long dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= long(r) * r;
}

Srgb tint(Srgb c) {
    const double t = design_ref().tint;
    return Srgb{nearest_channel(c.r + (255 - c.r) * t), nearest_channel(c.g + (255 - c.g) * t),
                nearest_channel(c.b + (255 - c.b) * t)};
}

Srgb shade(Srgb c) {
    const double s = design_ref().shade;
    return Srgb{nearest_channel(c.r - c.r * s), nearest_channel(c.g - c.g * s),
                nearest_channel(c.b - c.b * s)};
}

}  // namespace xf
