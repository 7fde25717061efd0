// GtkLabel: lines of text in the style's text colour, with optional word
// wrapping, mnemonic stripping and a selection highlight. Paints no background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "mosskit/widgets/widget_common.hpp"
#include "x11_win32/mkx.h"

struct GtkLabel {
    // One line as a draw shows it: its text once wrapped and shortened, where
    // the text starts, the top of its line and its width.
    struct Line {
        std::string text;
        int x = 0, y = 0, width = 0;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // The label laid out: what its pixels depend on besides its lines (box,
    // font, colour, selection), and the lines.
    struct Layout {
        std::uint64_t look = 0;  // 0: nothing shown
        int line_h = 0;
        bool highlight = false;  // the selection is shown
        std::vector<Line> lines;
    };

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

    Layout shown;  // what the last draw showed, for a frame to draw again only what changed

    void draw();
    void draw(const Layout& layout);  // as lay_out() gave it
    Layout lay_out() const;
    std::vector<std::string> wrap_lines(const SStyle& style) const;
};
