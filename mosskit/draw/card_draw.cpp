#include <algorithm>
#include <iterator>

#include "mosskit/draw/card.hpp"
#include "mosskit/draw/card_frame.hpp"
#include "mosskit/draw/frame_clip.hpp"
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

// Most of a card's shadow margin is fully transparent; drawing those pixels
// would only copy the window onto itself.
void find_painted_box(CachedCard& card) {
    card.painted_x0 = card.width;
    card.painted_y0 = card.height;
    card.painted_x1 = card.painted_y1 = 0;
    // Per row only its first and last painted pixel count: a scan from each
    // end stops at the card's edge.
    auto painted = [](std::uint32_t word) { return (word >> 24) != 0; };
    for (int y = 0; y < card.height; ++y) {
        const std::uint32_t* row = card.pixels.data() + static_cast<std::size_t>(y) * card.width;
        const std::uint32_t* end = row + card.width;
        const std::uint32_t* first = std::find_if(row, end, painted);
        if (first == end) continue;
        const std::uint32_t* last =
            std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first + 1), painted).base();
        card.painted_x0 = std::min(card.painted_x0, static_cast<int>(first - row));
        card.painted_x1 = std::max(card.painted_x1, static_cast<int>(last - row));
        card.painted_y0 = std::min(card.painted_y0, y);
        card.painted_y1 = y + 1;
    }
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
    find_painted_box(card);
    if (cache.size() > kCardCacheLimit) cache.clear();
    return cache.emplace(key, std::move(card)).first->second;
}

// Where a card image goes: the drawable, its size, and the image's origin.
struct Target {
    Display* display;
    Drawable drawable;
    GC gc;
    int ox, oy;  // drawable position of the image's top-left pixel
    int width, height;
};

// A rectangle [x0, x1) x [y0, y1) of a card image, in image pixels.
struct Span {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
    // The part that lies on the target's drawable.
    Span clipped(const Target& t) const {
        return {std::max(x0, -t.ox), std::max(y0, -t.oy), std::min(x1, t.width - t.ox),
                std::min(y1, t.height - t.oy)};
    }
    // The part on the drawable, in drawable pixels.
    XRectangle on_drawable(const Target& t) const {
        const Span c = clipped(t);
        if (c.empty()) return XRectangle{};
        return XRectangle{static_cast<short>(t.ox + c.x0), static_cast<short>(t.oy + c.y0),
                          static_cast<unsigned short>(c.x1 - c.x0), static_cast<unsigned short>(c.y1 - c.y0)};
    }
    // The pieces of it that the open frame draws, in image pixels.
    std::vector<Span> drawn_parts(const Target& t) const {
        std::vector<Span> out;
        for (const XRectangle& r : frame_parts(on_drawable(t)))
            out.push_back({r.x - t.ox, r.y - t.oy, r.x + r.width - t.ox, r.y + r.height - t.oy});
        return out;
    }
};

// Cores smaller than this are read back with the rest: splitting costs three
// more round trips, which only pay off against a large saved read.
constexpr long kSplitCoreArea = 65536;  // pixels

// The part of the image that rendering filled with the plain row colour: the
// interior away from the corners and the border, in image pixels.
Span plain_core(const CachedCard& card, const CardKey& key) {
    const int m = card.margin, reach = std::max(key.radius, key.border);
    return {m + reach + 1, m + std::max(key.border + 1, 0), m + key.width - reach - 1,
            m + std::min(key.height - key.border - 1, key.height)};
}

enum class Outcome { drawn, unreadable, unputtable };

// Inside a frame the pieces are already cut to its clip, and go out through
// a context without one (a clipped put costs more on some displays).
bool put_patch(const Target& t, CardPatch& patch) {
    GC gc = open_card_frame() ? kept_card_gc() : t.gc;
    return put_words(t.display, t.drawable, gc, patch.pixels, patch.width, patch.height, patch.x, patch.y);
}

// A pixmap holding the patch's pixels, for putting them again; 0 if none.
Pixmap upload_patch(Display* display, Drawable drawable, GC gc, CardPatch& patch) {
    const Pixmap pixmap = XCreatePixmap(display, drawable, static_cast<unsigned>(patch.width),
                                        static_cast<unsigned>(patch.height),
                                        static_cast<unsigned>(MKXDefaultDepth(display, MKXDefaultScreen(display))));
    if (pixmap && !put_words(display, pixmap, gc, patch.pixels, patch.width, patch.height, 0, 0)) {
        XFreePixmap(display, pixmap);
        return 0;
    }
    return pixmap;
}

// Blends the part of the card image onto the window pixels under it and
// writes the result back; what was written is appended to patches.
Outcome composite(const Target& t, const CachedCard& card, const Span& part,
                  std::vector<CardPatch>& patches) {
    const Span c = part.clipped(t);
    if (c.empty()) return Outcome::drawn;
    const int cw = c.x1 - c.x0, ch = c.y1 - c.y0;
    XImage* under = MKXTryGetImage(t.display, t.drawable, t.ox + c.x0, t.oy + c.y0,
                                   static_cast<unsigned>(cw), static_cast<unsigned>(ch),
                                   AllPlanes, ZPixmap);
    if (!under) return Outcome::unreadable;
    CardPatch patch{t.ox + c.x0, t.oy + c.y0, cw, ch,
                    std::vector<std::uint32_t>(static_cast<std::size_t>(cw) *
                                               static_cast<std::size_t>(ch))};
    for (int y = 0; y < ch; ++y) {
        const std::uint32_t* src =
            card.pixels.data() + static_cast<std::size_t>(c.y0 + y) * card.width + c.x0;
        std::uint32_t* dst = patch.pixels.data() + static_cast<std::size_t>(y) * cw;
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
    if (!put_patch(t, patch)) return Outcome::unputtable;
    patches.push_back(std::move(patch));
    return Outcome::drawn;
}

// Draws the plain core as one filled rectangle per run of equal row colours
// (the image words are the TrueColor pixels, as put_words writes them), as
// far as the open frame draws.
void fill_rows(const Target& t, const CachedCard& card, const Span& whole_core) {
    auto colour_of_row = [&](int y, int x) {
        return card.pixels[static_cast<std::size_t>(y) * card.width + x] & 0xFFFFFFu;
    };
    for (const Span& core : whole_core.drawn_parts(t)) {
        for (int y = core.y0; y < core.y1;) {
            const std::uint32_t colour = colour_of_row(y, core.x0);
            int run = 1;
            while (y + run < core.y1 && colour_of_row(y + run, core.x0) == colour) ++run;
            XSetForeground(t.display, t.gc, colour);
            XFillRectangle(t.display, t.drawable, t.gc, t.ox + core.x0, t.oy + y,
                           static_cast<unsigned>(core.x1 - core.x0), static_cast<unsigned>(run));
            y += run;
        }
    }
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

    // Inside an open frame the drawable's size is known and what lies under
    // the card is described, so a card seen before is put as it was.
    CardFrame* frame = open_card_frame();
    if (frame && frame->drawable != drawable) frame = nullptr;
    int drawable_w = 0, drawable_h = 0;
    if (frame) {
        drawable_w = frame->width;
        drawable_h = frame->height;
    } else {
        Window root = 0;
        int gx = 0, gy = 0;
        unsigned gw = 0, gh = 0, gborder = 0, gdepth = 0;
        if (!XGetGeometry(display, drawable, &root, &gx, &gy, &gw, &gh, &gborder, &gdepth)) {
            return false;
        }
        drawable_w = static_cast<int>(gw);
        drawable_h = static_cast<int>(gh);
    }
    const Target target{display, drawable, gc, x0 - card.margin, y0 - card.margin, drawable_w,
                        drawable_h};
    const Span painted{card.painted_x0, card.painted_y0, card.painted_x1, card.painted_y1};
    if (painted.clipped(target).empty()) return true;  // wholly outside: nothing to draw

    // A large card is mostly its plain gradient: only the ring around that
    // core needs the window's pixels, and the core goes out as row fills.
    const Span core = plain_core(card, key);
    const bool split = core.area() >= kSplitCoreArea;
    std::vector<Span> parts;
    if (split) {
        parts = {{painted.x0, painted.y0, painted.x1, core.y0},
                 {painted.x0, core.y1, painted.x1, painted.y1},
                 {painted.x0, core.y0, core.x0, core.y1},
                 {core.x1, core.y0, painted.x1, core.y1}};
    } else {
        parts = {painted};
    }

    FinishedKey finished{key, target.ox, target.oy, drawable_w, drawable_h,
                         frame ? frame->underlay : 0};
    auto note_core = [&] {
        if (frame && split) frame->cores.push_back(core.on_drawable(target));
    };
    // A partial frame draws only the pieces inside its clip; a card that lies
    // wholly inside it is composited whole and kept as usual.
    bool whole = true;
    if (frame) {
        note_card(finished);  // the next card may lie over this one
        const XRectangle reach = painted.on_drawable(target);
        frame->painted.push_back(reach);
        if (frame_clips()) {
            long inside = 0;
            for (const XRectangle& r : frame_parts(reach)) inside += long(r.width) * r.height;
            if (inside == 0) {
                note_core();
                return true;
            }
            whole = inside == long(reach.width) * reach.height;
        }
        if (const std::vector<CardPatch>* kept = find_finished(finished)) {
            for (const CardPatch& patch : *kept) {
                const XRectangle at{static_cast<short>(patch.x), static_cast<short>(patch.y),
                                    static_cast<unsigned short>(patch.width), static_cast<unsigned short>(patch.height)};
                for (const XRectangle& r : frame_parts(at))
                    XCopyArea(display, patch.pixmap, drawable, kept_card_gc(), r.x - patch.x, r.y - patch.y,
                              r.width, r.height, r.x, r.y);
            }
            if (split) fill_rows(target, card, core);
            note_core();
            return true;
        }
    }
    if (!whole) {
        std::vector<Span> pieces;
        for (const Span& part : parts)
            for (const Span& piece : part.drawn_parts(target)) pieces.push_back(piece);
        parts = pieces;
    }
    std::vector<CardPatch> patches;
    Outcome outcome = Outcome::drawn;
    for (const Span& part : parts) {
        outcome = composite(target, card, part, patches);
        if (outcome != Outcome::drawn) break;
    }
    if (outcome == Outcome::drawn) {
        if (split) fill_rows(target, card, core);
        note_core();
        if (frame && whole) keep_finished(finished, std::move(patches), upload_patch);
        return true;
    }
    if (outcome == Outcome::unputtable) return false;

    // Nothing to blend with: compose over the backdrop, unclipped and uncached.
    int iw = 0, ih = 0;
    std::vector<std::uint32_t> opaque = render_card(spec_of(key), iw, ih);
    if (!put_words(display, drawable, gc, opaque, iw, ih, target.ox, target.oy)) return false;
    note_core();
    return true;
}

}  // namespace xf
