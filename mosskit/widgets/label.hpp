// GtkLabel: lines of text in the style's text colour, with optional word
// wrapping, mnemonic stripping and a selection highlight. Paints no background.
#pragma once

#include <string>
#include <vector>

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "mosskit/widgets/widget_common.hpp"
#include "x11_win32/mkx.h"

struct GtkLabel {
    MK_WIDGET_COMMON;
    double halign = 0.0;  // 0 left, 0.5 centred, 1 right
    double valign = 0.5;
    bool wrap = false;  // break at spaces to fit the width
    bool selectable = false;
    bool mnemonic = true;  // drop "&" markers, "&&" shows one "&"
    int sel_start = -1;    // first selected byte of text, -1 for none
    int sel_end = -1;      // exclusive
    Srgb disabled_rgb;     // text colour while disabled
    Srgb selection_rgb{160, 190, 230};

    GtkLabel(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles, int x,
             int y, int width, int height);

    void draw();
    std::vector<std::string> wrap_lines(const SStyle& style) const;
};
