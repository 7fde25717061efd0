/*
 * Drives a push button from mouse and key events. A press over it only arms it; the click comes at
 * release, if the pointer is still over it, or straight from Return or Space while it has focus.
 * Both ways end in click(), and draw() only reads the state these calls leave.
 */
#include "mosskit/widgets/button.hpp"

#include <algorithm>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/rounded.hpp"

namespace {

constexpr unsigned long kKeyReturn = 0xff0d;
constexpr unsigned long kKeySpace = 0x20;

}  // namespace

GtkButton::GtkButton(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles,
                     int x, int y, int width, int height) {
    mk_widget_init(*this, display, screen, window, gc, styles, x, y, width, height, "GtkButton",
                   "Button");
}

// Sets the fields before the callback runs, so on_click can already read clicked_id; with id 0
// only the callback fires.
void GtkButton::click() {
    if (id != 0) {
        clicked = true;
        clicked_id = id;
    }
    if (on_click) on_click();
}

bool GtkButton::on_button_press(int x, int y, unsigned button) {
    if (!visible || !mk_widget_hit(*this, x, y)) return false;
    if (!enabled || button != 1) return false;
    focused = true;
    pressed = true;
    return true;
}

bool GtkButton::on_button_release(int x, int y, unsigned button) {
    if (!pressed || button != 1) return false;
    // Cleared before click(), so a callback that redraws sees the button up.
    pressed = false;
    // A press dragged off the button cancels the click.
    if (!visible || !mk_widget_hit(*this, x, y)) return true;
    click();
    return true;
}

bool GtkButton::on_key(unsigned long keysym, const char* /*text*/) {
    if (!focused || !enabled) return false;
    if (keysym != kKeyReturn && keysym != kKeySpace) return false;
    click();
    return true;
}

void GtkButton::draw() {
    if (!visible) return;
    // A local copy, so the disabled and pressed changes below last for this draw only.
    SStyle style = mk_widget_style(styles, style_name);
    if (!enabled) mk_style_set_text(style, display, screen, disabled_rgb);
    if (pressed) {
        std::swap(style.bg_pixel, style.alt_pixel);
        style.bg_rgb = style.alt_rgb;
    }
    int w = x1 - x0;
    int h = y1 - y0;
    xf::draw_polished_control(display, window, gc, style, x0, y0, x1, y1);

    if (is_default) {
        XSetForeground(display, gc, style.line_pixel);
        // Xlib takes these sizes as unsigned, so a negative one would turn huge.
        XDrawRectangle(display, window, gc, x0 + 1, y0 + 1, w > 2 ? w - 2 : 0, h > 2 ? h - 2 : 0);
    }

    if (style.font != nullptr && !text.empty()) {
        int pad = mk_text_inset(style);
        std::string caption = xf::fit_text(style, text, w - 2 * pad);
        if (!caption.empty()) {
            int l = xf::text_width_cached(style.font, caption);
            // Centres the caption but never starts it left of the padding: with l 40 and pad 8, w
            // 100 gives x0 + 30 and w 50 gives x0 + 8.
            int x = w - l < 0 ? x0 + pad : x0 + std::max(pad, (w - l) / 2);
            if (x1 - pad - l >= x0 + pad) x = std::min(x, x1 - pad - l);
            int y = y0 + mk_half_down(h + mk_font_ascent(style) - mk_font_descent(style));
            mk_draw_text(display, window, gc, style, x, y, caption);
        }
    }

    if (focused) mk_draw_focus_ring(display, window, gc, style, x0, y0, x1, y1, false);
}
