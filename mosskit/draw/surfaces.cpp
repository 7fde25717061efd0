/*
 * Draws panels, controls and shells, as a card when the rounded look allows it and with plain
 * display calls otherwise. draw_card's result steers this: true ends the drawing, false falls
 * through to the classic path. Two process-wide values carry the outcome between calls:
 * fill_rounded_rect records its box and whether a card was used, and draw_shell sets a flag. Read
 * them before the next drawing call overwrites them.
 */
#include <algorithm>
#include <cmath>

#include "mosskit/draw/card.hpp"
#include "mosskit/draw/rounded.hpp"

namespace xf {

namespace {

// Start angles of the four quarter arcs, in 1/64 degree, each spanning 90 degrees.
constexpr int kArcTopLeft = 90 * 64;
// X measures angles counter-clockwise from three o'clock, so a start of 0 sweeps from the right
// edge up to the top.
constexpr int kArcTopRight = 0;
constexpr int kArcBottomRight = 270 * 64;
constexpr int kArcBottomLeft = 180 * 64;
constexpr int kArcQuarter = 90 * 64;

// Sizes for the display calls; a reversed rectangle draws nothing.
unsigned extent(int v) { return v > 0 ? static_cast<unsigned>(v) : 0u; }

bool card_look(const SStyle& style) { return style.rgb_valid && rounded_look_active(); }

// Panels and controls differ only in the radius of their card.
void draw_polished_with(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0,
                        int y0, int x1, int y1, int card_radius) {
    if (card_look(style) &&
        draw_card(display, drawable, gc, x0, y0, x1, y1, card_radius, tint(style.bg_rgb),
                  shade(style.bg_rgb), style.line_rgb, 1.0, nullptr)) {
        return;
    }
    // This call tries a card of its own, so a card may still appear after the attempt above has
    // failed; the record tells which it was.
    fill_rounded_rect(display, drawable, gc, style, x0, y0, x1, y1);
    RoundedFillRecord& fill = rounded_fill_rect();
    const bool card_here =
        fill.card_used && fill.x0 == x0 && fill.y0 == y0 && fill.x1 == x1 && fill.y1 == y1;
    // Cleared once read, so that later readers of the record do not take this card for their own.
    fill.card_used = false;
    // A card already has its border; only a heavier outline goes on top.
    if (card_here && style.line_width < 2) return;

    XSetForeground(display, gc, style.line_pixel);
    // Only the field named in the mask, GCLineWidth, is taken from values. The new width and
    // foreground stay in the gc after the return.
    XGCValues values{};
    values.line_width = style.line_width;
    XChangeGC(display, gc, GCLineWidth, &values);
    const int w = x1 - x0, h = y1 - y0, r = style.radius;
    if (r <= 0) {
        XDrawRectangle(display, drawable, gc, x0, y0, extent(w), extent(h));
        return;
    }
    // The edges stop r short of the corners, where the arcs take over. An arc is placed by its
    // full circle's box: with x1 = 100 and r = 8 the right-hand ones start at 84 and span 16,
    // ending on x1.
    XDrawLine(display, drawable, gc, x0 + r, y0, x1 - r, y0);
    XDrawLine(display, drawable, gc, x1, y0 + r, x1, y1 - r);
    XDrawLine(display, drawable, gc, x0, y0 + r, x0, y1 - r);
    XDrawLine(display, drawable, gc, x0 + r, y1, x1 - r, y1);
    const unsigned d = extent(2 * r);
    XDrawArc(display, drawable, gc, x0, y0, d, d, kArcTopLeft, kArcQuarter);
    XDrawArc(display, drawable, gc, x1 - 2 * r, y0, d, d, kArcTopRight, kArcQuarter);
    XDrawArc(display, drawable, gc, x1 - 2 * r, y1 - 2 * r, d, d, kArcBottomRight, kArcQuarter);
    XDrawArc(display, drawable, gc, x0, y1 - 2 * r, d, d, kArcBottomLeft, kArcQuarter);
}

}  // namespace

RoundedFillRecord& rounded_fill_rect() {
    static RoundedFillRecord record;
    return record;
}

bool& shell_rounded_flag() {
    static bool flag = false;
    return flag;
}

void fill_rounded_rect(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0,
                       int y0, int x1, int y1) {
    const int w = x1 - x0, h = y1 - y0;
    RoundedFillRecord& record = rounded_fill_rect();
    if (card_look(style) &&
        draw_card(display, drawable, gc, x0, y0, x1, y1,
                  radius_for(w, h, mk_style_font_height(style)), tint(style.bg_rgb),
                  shade(style.bg_rgb), style.line_rgb, 0.5, nullptr)) {
        record = RoundedFillRecord{true, x0, y0, x1, y1};
        return;
    }
    // Written on the classic path too, so a card recorded by an earlier fill does not linger.
    record = RoundedFillRecord{false, x0, y0, x1, y1};
    XSetForeground(display, gc, style.bg_pixel);
    const int r = style.radius;
    // Corners are rounded only if a straight stretch remains between them. A 20 by 60 box is
    // rounded with r = 9 (18 < 20) but filled square with r = 10.
    if (r > 0 && 2 * r < std::min(w, h)) {
        const unsigned d = extent(2 * r);
        // Two overlapping bands form a cross that leaves out the four r by r corners, which the
        // arcs then fill.
        XFillRectangle(display, drawable, gc, x0 + r, y0, extent(w - 2 * r), extent(h));
        XFillRectangle(display, drawable, gc, x0, y0 + r, extent(w), extent(h - 2 * r));
        XFillArc(display, drawable, gc, x0, y0, d, d, kArcTopLeft, kArcQuarter);
        XFillArc(display, drawable, gc, x1 - 2 * r, y0, d, d, kArcTopRight, kArcQuarter);
        XFillArc(display, drawable, gc, x1 - 2 * r, y1 - 2 * r, d, d, kArcBottomRight, kArcQuarter);
        XFillArc(display, drawable, gc, x0, y1 - 2 * r, d, d, kArcBottomLeft, kArcQuarter);
        return;
    }
    XFillRectangle(display, drawable, gc, x0, y0, extent(w), extent(h));
}

void draw_polished(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0, int y0,
                   int x1, int y1) {
    draw_polished_with(display, drawable, gc, style, x0, y0, x1, y1,
                       radius_for(x1 - x0, y1 - y0, mk_style_font_height(style)));
}

int polished_radius(const SStyle& style, int x0, int y0, int x1, int y1) {
    const int w = x1 - x0, h = y1 - y0;
    // Has to choose the same radius as draw_polished does for its card, or callers would lay out
    // against a different outline.
    if (card_look(style)) return radius_for(w, h, mk_style_font_height(style));
    // The upper bound is kept at 0 or more because std::clamp needs its bounds in order, even for
    // a reversed box. A radius of 12 in a 40 by 16 box becomes 8.
    return std::clamp(style.radius, 0, std::max(std::min(w, h) / 2, 0));
}

int rounded_side_inset(int radius, int box_top, int box_bottom, int top, int bottom) {
    if (radius <= 0) return 0;
    // The row farthest into a corner: above the top arc's centre or below the bottom one's.
    const int dy = std::max({box_top + radius - top, bottom - (box_bottom - radius), 0});
    // Beyond this point the root below would be taken of a negative number.
    if (dy >= radius) return radius;
    // The circle's half-width at height dy is subtracted from the radius and the result rounded
    // up, towards the inside. With radius 10 and dy = 8 the root is 6, so the inset is 4.
    return static_cast<int>(std::ceil(radius - std::sqrt(double(radius) * radius - double(dy) * dy)));
}

void draw_polished_control(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0,
                           int y0, int x1, int y1) {
    draw_polished_with(display, drawable, gc, style, x0, y0, x1, y1,
                       control_radius_for(x1 - x0, y1 - y0, mk_style_font_height(style)));
}

void draw_shell(Display* display, Drawable drawable, GC gc, const SStyle& style, Srgb colour,
                bool polish, double alpha, int x0, int y0, int x1, int y1, bool adapt) {
    bool& rounded = shell_rounded_flag();
    // Reset first, so the flag is true only if this very call ends in a card.
    rounded = false;
    const bool card = polish && rounded_look_active();
    // A white default turns into the style's own background.
    if (adapt && card && style.rgb_valid && colour == Srgb{255, 255, 255}) colour = style.bg_rgb;
    const int w = x1 - x0, h = y1 - y0;
    if (card) {
        // Used for the border only when the style has no valid colours of its own: a channel of
        // 200 becomes 156.
        auto darker = [](int c) { return nearest_channel(c - c * 0.22); };
        const Srgb border = style.rgb_valid
                                ? style.line_rgb
                                : Srgb{darker(colour.r), darker(colour.g), darker(colour.b)};
        if (draw_card(display, drawable, gc, x0, y0, x1, y1,
                      radius_for(w, h, mk_style_font_height(style)), tint(colour), shade(colour),
                      border, alpha, nullptr)) {
            rounded = true;
            return;
        }
    }
    // No foreground is set on this path: the fill uses the one already in the gc, so the caller
    // has to set it beforehand. The colour argument reaches only the card.
    XFillRectangle(display, drawable, gc, x0, y0, extent(w), extent(h));
}

}  // namespace xf
