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
