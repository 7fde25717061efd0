#include "mosskit/widgets/widget_common.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/runtime/theme.hpp"

SStyle mk_widget_style(SStyle_Manager* styles, const std::string& style_name) {
    if (styles == nullptr) return SStyle{};
    return styles->resolve(style_name);
}

int mk_text_inset(const SStyle& style) {
    if (!xf::rounded_look_active()) return 2;
    const xf::Design& design = xf::design_ref();
    int base = std::min(std::max(static_cast<int>(design.radius_base), mk_style_font_height(style)), 40);
    return std::max(2, static_cast<int>(std::lround(base * design.pad_scale)));
}

void mk_style_set_text(SStyle& style, Display* display, int screen, Srgb colour) {
    style.text_pixel = xf::alloc_color_cached(display, screen, colour.r, colour.g, colour.b);
    style.text_rgb = colour;
    style.rgb_valid = true;
}

int mk_font_ascent(const SStyle& style) { return style.font ? style.font->ascent : 0; }

int mk_font_descent(const SStyle& style) { return style.font ? style.font->descent : 0; }

void mk_set_line_width(Display* display, GC gc, int width) {
    XGCValues values{};
    values.line_width = width;
    XChangeGC(display, gc, GCLineWidth, &values);
}

void mk_draw_focus_ring(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0,
                        int y0, int x1, int y1, bool rounded_panel) {
    int inset = 3;
    if (rounded_panel && xf::rounded_look_active()) {
        // A square inside a corner of radius r must keep r (1 - 1/sqrt 2) from the edge.
        int r = xf::radius_for(x1 - x0, y1 - y0, 0);
        inset = std::max(inset, static_cast<int>(std::ceil(r * 0.3)) + 1);
    }
    XSetForeground(display, gc, style.line_pixel);
    XDrawRectangle(display, drawable, gc, x0 + inset, y0 + inset,
                   static_cast<unsigned>(std::max(x1 - x0 - 2 * inset, 0)),
                   static_cast<unsigned>(std::max(y1 - y0 - 2 * inset, 0)));
}

XRectangle mk_clip_box(int x0, int y0, int x1, int y1) {
    auto coord = [](int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); };
    auto side = [](int v) { return static_cast<unsigned short>(std::clamp(v, 0, 65535)); };
    return XRectangle{coord(x0), coord(y0), side(x1 - x0), side(y1 - y0)};
}

void mk_draw_text(Display* display, Drawable drawable, GC gc, const SStyle& style, int x, int y,
                  const std::string& text, const XRectangle* clip) {
    if (style.font == nullptr || text.empty()) return;
    const int length = static_cast<int>(text.size());
    if (!xf::frame_clips()) {
        XSetForeground(display, gc, style.text_pixel);
        MKXDrawText(display, drawable, gc, style.font, x, y, text.data(), length, clip);
        return;
    }
    // Text outside what a partial frame draws costs nothing; the rest is cut
    // to it. The text's box is taken with a line's height to spare on every
    // side, more than any glyph reaches, and within its clip.
    const int line = style.font->ascent + style.font->descent;
    const int top = y - style.font->ascent - line, bottom = y + style.font->descent + line;
    // Most texts of a partial frame lie outside what it draws: that is seen
    // from the rows they are on, before they are measured.
    const XRectangle rows = mk_clip_box(x - line, top, std::numeric_limits<short>::max(), bottom);
    if (!xf::frame_draws(clip ? xf::intersection(*clip, rows) : rows)) return;
    const XRectangle own = mk_clip_box(x - line, top, x + xf::text_width_cached(style.font, text) + line, bottom);
    // Each part of the frame that the text reaches clips it whole (with the
    // caller's clip), not cut to the text's own box, which it stays inside
    // anyway: texts in one part share a clip, and the display may keep it.
    const std::vector<XRectangle> parts = xf::frame_rects_meeting(clip ? xf::intersection(*clip, own) : own);
    if (parts.empty()) return;
    XSetForeground(display, gc, style.text_pixel);
    for (const XRectangle& part : parts) {
        const XRectangle cut = clip ? xf::intersection(*clip, part) : part;
        MKXDrawText(display, drawable, gc, style.font, x, y, text.data(), length, &cut);
    }
}

void mk_clip_gc(Display* display, GC gc, const XRectangle* box) { xf::clip_gc_to_frame(display, gc, box); }
