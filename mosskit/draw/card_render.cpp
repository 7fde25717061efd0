#include <algorithm>
#include <cmath>

#include "mosskit/draw/card.hpp"

namespace xf {

namespace {

// What one image pixel of a card is made of, before it becomes a word.
struct CardPixel {
    Srgb colour;    // gradient row colour, mixed towards the border near the edge
    double cov;     // share of the pixel inside the card, 0..1
    double shadow;  // shadow opacity under the pixel, 0..1
};

// Only the low 8 bits of a channel count, so a stray value cannot spill into its neighbour.
std::uint32_t pack_rgb(int r, int g, int b) {
    return (std::uint32_t(r) & 0xffu) << 16 | (std::uint32_t(g) & 0xffu) << 8 |
           (std::uint32_t(b) & 0xffu);
}

Srgb mix(Srgb from, Srgb to, double f) {
    return Srgb{nearest_channel(from.r + (to.r - from.r) * f),
                nearest_channel(from.g + (to.g - from.g) * f),
                nearest_channel(from.b + (to.b - from.b) * f)};
}

// Signed distance from (px, py) to a w x h rectangle at the origin with corner
// radius r; negative inside.
double rounded_distance(double px, double py, double w, double h, double r) {
    const double qx = std::fabs(px - w / 2) - (w / 2 - r);
    const double qy = std::fabs(py - h / 2) - (h / 2 - r);
    const double ox = std::max(qx, 0.0);
    const double oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double smoothstep_unit(double u) {
    if (u >= 1) return 1;
    if (u <= 0) return 0;
    return u * u * (3 - 2 * u);
}

// Away from the corners and the border: the plain row colour, at once.
// c, k: column and row in card coordinates (the card's top-left pixel is 0, 0).
bool in_interior(const CardSpec& s, int c, int k) {
    const int W = s.width, H = s.height, R = s.radius, B = s.border;
    return R < c && c < W - R - 1 && B < k && k < H - B - 1 && B < c && c < W - B - 1;
}

CardPixel card_pixel(const CardSpec& s, Srgb row, int c, int k) {
    const int W = s.width, H = s.height, R = s.radius, B = s.border;
    if (in_interior(s, c, k)) return CardPixel{row, 1.0, 0.0};
    const double px = c + 0.5, py = k + 0.5;
    const double d = rounded_distance(px, py, W, H, R);
    double shadow = 0;
    if (s.shadow_alpha > 0) {
        const double ds = rounded_distance(px, py - s.shadow_dy, W, H, R);
        shadow = s.shadow_alpha * smoothstep_unit(0.5 - ds / std::max(s.shadow_blur, 1));
    }
    const double cov = std::clamp(0.5 - d, 0.0, 1.0);
    Srgb colour = row;
    if (cov > 0 && B > 0 && d > -B)
        colour = mix(row, s.border_rgb, std::clamp((d + B) / B, 0.0, 1.0));
    return CardPixel{colour, cov, shadow};
}

Srgb row_colour(const CardSpec& s, int k) {
    const double t = s.height < 2 ? 0.0 : std::clamp(double(k) / (s.height - 1), 0.0, 1.0);
    return mix(s.top, s.bottom, t);
}

// The card composited over its own black shadow, in straight alpha.
std::uint32_t rgba_word(const CardSpec&, const CardPixel& p) {
    if (p.cov <= 0) {
        if (p.shadow <= 0) return 0;
        return std::uint32_t(std::min(nearest_channel(255 * p.shadow), 255)) << 24;
    }
    const double a = p.shadow * (1 - p.cov) + p.cov;
    const std::uint32_t alpha = std::uint32_t(std::min(nearest_channel(255 * a), 255));
    return alpha << 24 | pack_rgb(nearest_channel(p.colour.r * p.cov / a),
                                  nearest_channel(p.colour.g * p.cov / a),
                                  nearest_channel(p.colour.b * p.cov / a));
}

// The card over its backdrop, which the shadow darkens; no alpha byte.
std::uint32_t opaque_word(const CardSpec& s, const CardPixel& p) {
    const Srgb base = mix(s.backdrop, Srgb{0, 0, 0}, p.shadow);
    const Srgb out = p.cov <= 0 ? base : mix(base, p.colour, p.cov);
    return pack_rgb(out.r, out.g, out.b);
}

// How far a column lies outside the straight stretch of the top and bottom
// edges (rounded_distance's qx): where it is at most 0 and at most the row's
// own (qy) for the card and for its shadow, both distances depend on the row
// alone, and so does the whole pixel.
double column_reach(const CardSpec& s, int c) {
    return std::fabs(c + 0.5 - s.width / 2.0) - (s.width / 2.0 - s.radius);
}
double row_reach(const CardSpec& s, double py) {
    return std::fabs(py - s.height / 2.0) - (s.height / 2.0 - s.radius);
}

std::vector<std::uint32_t> render_words(const CardSpec& s, int& width, int& height,
                                        std::uint32_t (*word)(const CardSpec&, const CardPixel&)) {
    const int m = card_margin(s);
    width = std::max(s.width, 0) + 2 * m;
    height = std::max(s.height, 0) + 2 * m;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), 0);
    std::vector<double> reach(std::size_t(width), 0);
    for (int i = 0; i < width; ++i) reach[std::size_t(i)] = column_reach(s, i - m);
    for (int j = 0; j < height; ++j) {
        const int k = j - m;
        const Srgb row = row_colour(s, k);
        // The straight stretch of this row is worked out once and copied.
        double shared_up_to = std::min(0.0, row_reach(s, k + 0.5));
        if (s.shadow_alpha > 0) shared_up_to = std::min(shared_up_to, row_reach(s, k + 0.5 - s.shadow_dy));
        std::uint32_t shared = 0, interior = 0;
        bool have_shared = false, have_interior = false;
        std::uint32_t* out = pixels.data() + std::size_t(j) * std::size_t(width);
        // A row is its own mirror image about the card's middle column (every
        // distance is measured from it): its left half is worked out, the
        // right copied. A card of negative width has another middle.
        const int half = s.width >= 0 ? (width + 1) / 2 : width;
        for (int i = 0; i < half; ++i) {
            const int c = i - m;
            if (in_interior(s, c, k)) {
                if (!have_interior) interior = word(s, card_pixel(s, row, c, k));
                have_interior = true;
                out[i] = interior;
            } else if (reach[std::size_t(i)] <= shared_up_to) {
                if (!have_shared) shared = word(s, card_pixel(s, row, c, k));
                have_shared = true;
                out[i] = shared;
            } else {
                out[i] = word(s, card_pixel(s, row, c, k));
            }
        }
        for (int i = half; i < width; ++i) out[i] = out[width - 1 - i];
    }
    return pixels;
}

}  // namespace

int card_margin(const CardSpec& spec) {
    // A negative blur must not shrink the image below the card.
    if (spec.shadow_alpha > 0) return std::abs(spec.shadow_dy) + std::max(spec.shadow_blur, 0) + 2;
    return 2;
}

std::vector<std::uint32_t> render_card_rgba(const CardSpec& spec, int& width, int& height) {
    return render_words(spec, width, height, rgba_word);
}

std::vector<std::uint32_t> render_card(const CardSpec& spec, int& width, int& height) {
    return render_words(spec, width, height, opaque_word);
}

}  // namespace xf
