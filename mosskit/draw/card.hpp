// Anti-aliased rounded cards: rendered in software, cached by look and size,
// and composited onto a drawable through XGetImage/XPutImage (inside an open
// card frame, put again from the kept result: card_frame.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "x11_win32/mkx.h"

namespace xf {

struct CardSpec {
    int width = 0;   // pixels, without the shadow margin
    int height = 0;
    int radius = 0;
    int border = 0;  // <= 0: no border
    int shadow_dy = 0;
    int shadow_blur = 0;
    double shadow_alpha = 0;  // 0..1; <= 0: no shadow
    Srgb top;
    Srgb bottom;
    Srgb border_rgb;
    Srgb backdrop;
};

struct CardKey {
    int width = 0;
    int height = 0;
    int radius = 0;
    int border = 0;
    int shadow_dy = 0;
    int shadow_blur = 0;
    double shadow_alpha = 0;
    Srgb top;
    Srgb bottom;
    Srgb border_rgb;
    Srgb backdrop;
    bool operator==(const CardKey& o) const;
};

struct CardKeyHash {
    std::size_t operator()(const CardKey& k) const;
};

struct CachedCard {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, straight alpha, row-major
    int width = 0;
    int height = 0;
    int margin = 0;
    // The smallest box [x0, x1) x [y0, y1) of image pixels outside which every
    // pixel is fully transparent; drawing reads and writes only this box.
    int painted_x0 = 0;
    int painted_y0 = 0;
    int painted_x1 = 0;
    int painted_y1 = 0;
};

// Pixels added on every side of a card image for its shadow.
int card_margin(const CardSpec& spec);

std::vector<std::uint32_t> render_card_rgba(const CardSpec& spec, int& width, int& height);
std::vector<std::uint32_t> render_card(const CardSpec& spec, int& width, int& height);

bool draw_card(Display* display, Drawable drawable, GC gc, int x0, int y0, int x1, int y1,
               int radius, Srgb top, Srgb bottom, Srgb border, double alpha, const Srgb* backdrop);

std::unordered_map<CardKey, CachedCard, CardKeyHash>& card_cache();
int& cache_hits();
int& cache_misses();

std::string fit_text(const SStyle& style, const std::string& text, int max_width);

}  // namespace xf
