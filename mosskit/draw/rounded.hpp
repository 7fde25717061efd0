// Rounded shapes, polished panels and controls, and the graph's shell: the
// rounded card look when it is on, the classic aliased look otherwise.
#pragma once

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "x11_win32/mkx.h"

namespace xf {

// The design record is enabled and MOSSKIT_ROUNDED is neither "0" nor "off";
// the variable is read at every call.
bool rounded_look_active();

int radius_for(int width, int height, int font_height);
int control_radius_for(int width, int height, int font_height);
// The corner radius draw_polished gives the box (x0, y0)-(x1, y1) in style.
int polished_radius(const SStyle& style, int x0, int y0, int x1, int y1);
// How far inside its side a box's outline with corners of radius lies on the
// rows top..bottom (both included) when the box spans box_top..box_bottom:
// 0 on the straight part, more the nearer a row is to a corner. Pixels.
int rounded_side_inset(int radius, int box_top, int box_bottom, int top, int bottom);
bool rounded_contains(int px, int py, int x0, int y0, int x1, int y1, int radius);

Srgb tint(Srgb c);   // top of a polished gradient
Srgb shade(Srgb c);  // bottom of a polished gradient

void fill_rounded_rect(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0,
                       int y0, int x1, int y1);
void draw_polished(Display* display, Drawable drawable, GC gc, const SStyle& style, int x0,
                   int y0, int x1, int y1);
void draw_polished_control(Display* display, Drawable drawable, GC gc, const SStyle& style,
                           int x0, int y0, int x1, int y1);
void draw_shell(Display* display, Drawable drawable, GC gc, const SStyle& style, Srgb colour,
                bool polish, double alpha, int x0, int y0, int x1, int y1, bool adapt);

struct RoundedFillRecord {
    bool card_used = false;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};
RoundedFillRecord& rounded_fill_rect();
bool& shell_rounded_flag();

}  // namespace xf
