// The block of fields every widget class begins with, and the few helpers the
// widgets share: construction of that block, the hit test, the text inset,
// the disabled text colour and drawing one string in a style.
#pragma once

#include <string>

#include "mosskit/draw/rounded.hpp"
#include "mosskit/draw/style.hpp"
#include "x11_win32/mkx.h"

// Widgets have no base class and no virtual functions; each one opens with
// this block so that the owner and the helpers below see the same fields in
// the same order. Rectangles count both edges as inside.
#define MK_WIDGET_COMMON                                                              \
    Display* display = nullptr;                                                       \
    int screen = 0;                                                                   \
    Window window = 0;                                                                \
    GC gc = nullptr; /* shared; widgets change it freely and restore nothing */       \
    SStyle_Manager* styles = nullptr;                                                 \
    int x0 = 0;                                                                       \
    int y0 = 0;                                                                       \
    int x1 = 0; /* x + width */                                                       \
    int y1 = 0; /* y + height */                                                      \
    std::string class_name;                                                           \
    std::string text;                                                                 \
    std::string style_name; /* empty: the manager's current style */                  \
    bool visible = true;  /* invisible: no drawing, no input */                       \
    bool enabled = true;  /* disabled: own text colour, ignores clicks and keys */    \
    bool focused = false

// Fills the common block from the constructor arguments every widget takes.
template <class Widget>
void mk_widget_init(Widget& w, Display* display, int screen, Window window, GC gc,
                    SStyle_Manager* styles, int x, int y, int width, int height,
                    const char* class_name, const char* text) {
    w.display = display;
    w.screen = screen;
    w.window = window;
    w.gc = gc;
    w.styles = styles;
    w.x0 = x;
    w.y0 = y;
    w.x1 = x + width;
    w.y1 = y + height;
    w.class_name = class_name;
    w.text = text;
}

// Inside the rectangle and, in the rounded look, not in a cut-off corner.
template <class Widget>
bool mk_widget_hit(const Widget& w, int px, int py) {
    int r = xf::radius_for(w.x1 - w.x0, w.y1 - w.y0, 0);
    return xf::rounded_contains(px, py, w.x0, w.y0, w.x1, w.y1, r);
}

// Resolves the widget's style; an empty manager pointer gives the empty style.
SStyle mk_widget_style(SStyle_Manager* styles, const std::string& style_name);

// Horizontal padding of label and button text, in pixels.
int mk_text_inset(const SStyle& style);

// Puts a colour into the text slot of a style copy (pixel, colour, rgb_valid).
void mk_style_set_text(SStyle& style, Display* display, int screen, Srgb colour);

int mk_font_ascent(const SStyle& style);   // pixels, 0 without a font
int mk_font_descent(const SStyle& style);  // pixels, 0 without a font

// Halves rounding down, also for negative values.
inline int mk_half_down(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// Sets the line width of the shared graphics context (pixels).
void mk_set_line_width(Display* display, GC gc, int width);

// The focus ring: a rectangle inset pixels inside the widget's box, in the
// style's line colour. A panel in the rounded look gets it further in, clear
// of the rounded corners (rounded says so).
void mk_draw_focus_ring(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0,
                        int y0, int x1, int y1, bool rounded_panel);

// The box from (x0, y0) to (x1, y1), edges x1 and y1 outside, as a clip
// rectangle; an inverted box is empty.
XRectangle mk_clip_box(int x0, int y0, int x1, int y1);

// Clips gc to box (null: no box of its own), and to what the open frame draws.
void mk_clip_gc(Display* display, GC gc, const XRectangle* box);

// Draws text with its baseline at (x, y) in the style's font and text pixel,
// nothing of it outside clip when one is given, nor outside what the open
// frame draws; nothing without a font or for an empty text.
void mk_draw_text(Display* display, Drawable drawable, GC gc, const SStyle& style, int x, int y,
                  const std::string& text, const XRectangle* clip = nullptr);
