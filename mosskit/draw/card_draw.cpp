#include <algorithm>

#include "mosskit/draw/card.hpp"
#include "mosskit/runtime/theme.hpp"

namespace xf {

namespace {

// The cache is emptied when a new card would join more than this many.
constexpr std::size_t kCardCacheLimit = 1024;

// Wraps pixels (0x00RRGGBB words) in a ZPixmap image and writes it at (x, y).
// The buffer stays the caller's: the image is detached from it before it is
// destroyed. Returns false when no suitable image could be made.
bool put_words(Display* display, Drawable drawable, GC gc, std::vector<std::uint32_t>& pixels,
               int width, int height, int x, int y) {
    const int screen = MKXDefaultScreen(display);
    XImage* image =
        XCreateImage(display, MKXDefaultVisual(display, screen),
                     static_cast<unsigned>(MKXDefaultDepth(display, screen)), ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, 0);
    if (!image) return false;
    // The buffer holds one 32-bit word per pixel; a server format with
    // another pixel size would misread it.
    const bool usable = image->bits_per_pixel == 32;
    if (usable) {
        image->byte_order = LSBFirst;
        XPutImage(display, drawable, gc, image, 0, 0, x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    }
    image->data = nullptr;
    XDestroyImage(image);
    return usable;
}

// Pixel (x, y) of an image read back from the display, as 0x00RRGGBB.
std::uint32_t read_pixel(XImage* image, int x, int y) {
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
        const auto* p = reinterpret_cast<const unsigned char*>(image->data) +
                        static_cast<std::size_t>(y) * image->bytes_per_line +
                        static_cast<std::size_t>(x) * 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    }
    return static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
}

std::uint32_t blend(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xffu, dc = (d >> shift) & 0xffu;
        out |= ((sc * a + dc * (255 - a)) / 255) << shift;
    }
    return out;
}

CardSpec spec_of(const CardKey& k) {
    return CardSpec{k.width,        k.height, k.radius, k.border,     k.shadow_dy, k.shadow_blur,
                    k.shadow_alpha, k.top,    k.bottom, k.border_rgb, k.backdrop};
}

const CachedCard& cached_card(const CardKey& key) {
    auto& cache = card_cache();
    auto it = cache.find(key);
    if (it != cache.end()) {
        ++cache_hits();
        return it->second;
    }
    ++cache_misses();
    const CardSpec spec = spec_of(key);
    CachedCard card;
    card.pixels = render_card_rgba(spec, card.width, card.height);
    card.margin = card_margin(spec);
    if (cache.size() > kCardCacheLimit) cache.clear();
    return cache.emplace(key, std::move(card)).first->second;
}

}  // namespace

std::unordered_map<CardKey, CachedCard, CardKeyHash>& card_cache() {
    static std::unordered_map<CardKey, CachedCard, CardKeyHash> cache;
    return cache;
}
int& cache_hits() {
    static int v = 0;
    return v;
}
int& cache_misses() {
    static int v = 0;
    return v;
}

bool draw_card(Display* display, Drawable drawable, GC gc, int x0, int y0, int x1, int y1,
               int radius, Srgb top, Srgb bottom, Srgb border, double alpha, const Srgb* backdrop) {
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 2 || h <= 2) return false;
    const int screen = MKXDefaultScreen(display);
    if (MKXDefaultVisual(display, screen)->c_class != TrueColor ||
        MKXDefaultDepth(display, screen) < 24) {
        return false;
    }

    const Design& design = design_ref();
    const CardKey key{w,
                      h,
                      std::min(radius, std::min(w, h) / 2),
                      design.border_width,
                      design.shadow_offset,
                      design.shadow_blur,
                      alpha * design.shadow_strength,
                      top,
                      bottom,
                      border,
                      backdrop ? *backdrop : design.background};
    const CachedCard& card = cached_card(key);

    Window root = 0;
    int gx = 0, gy = 0;
    unsigned gw = 0, gh = 0, gborder = 0, gdepth = 0;
    if (!XGetGeometry(display, drawable, &root, &gx, &gy, &gw, &gh, &gborder, &gdepth)) {
        return false;
    }

    const int ox = x0 - card.margin, oy = y0 - card.margin;
    const int sx = std::max(ox, 0), sy = std::max(oy, 0);
    const int ex = std::min(static_cast<int>(gw), ox + card.width);
    const int ey = std::min(static_cast<int>(gh), oy + card.height);
    if (sx >= ex || sy >= ey) return true;  // wholly outside: nothing to draw
    const int cw = ex - sx, ch = ey - sy;

    XImage* under = MKXTryGetImage(display, drawable, sx, sy, static_cast<unsigned>(cw),
                              static_cast<unsigned>(ch), AllPlanes, ZPixmap);
    if (!under) {
        // Nothing to blend with: compose over the backdrop, unclipped and uncached.
        int iw = 0, ih = 0;
        std::vector<std::uint32_t> opaque = render_card(spec_of(key), iw, ih);
        return put_words(display, drawable, gc, opaque, iw, ih, ox, oy);
    }

    std::vector<std::uint32_t> out(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch));
    for (int y = 0; y < ch; ++y) {
        const std::uint32_t* src =
            card.pixels.data() + static_cast<std::size_t>(sy + y - oy) * card.width + (sx - ox);
        std::uint32_t* dst = out.data() + static_cast<std::size_t>(y) * cw;
        for (int x = 0; x < cw; ++x) {
            const std::uint32_t s = src[x];
            const std::uint32_t a = s >> 24;
            if (a == 255) {
                dst[x] = s & 0xFFFFFFu;
            } else if (a == 0) {
                dst[x] = read_pixel(under, x, y);
            } else {
                dst[x] = blend(s, read_pixel(under, x, y));
            }
        }
    }
    XDestroyImage(under);
    return put_words(display, drawable, gc, out, cw, ch, sx, sy);
}

}  // namespace xf
