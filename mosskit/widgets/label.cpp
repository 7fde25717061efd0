#include "mosskit/widgets/label.hpp"

#include <algorithm>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/runtime/theme.hpp"

namespace {

// "&" marks a mnemonic and is dropped; "&&" stands for one "&".
std::string strip_mnemonics(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

}  // namespace

GtkLabel::GtkLabel(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles,
                   int x, int y, int width, int height) {
    mk_widget_init(*this, display, screen, window, gc, styles, x, y, width, height, "GtkLabel",
                   "Label");
    const MkTheme* theme = mk_theme_active_ref();
    disabled_rgb = theme ? mk_srgb(theme->muted) : Srgb{140, 140, 140};
}

std::vector<std::string> GtkLabel::wrap_lines(const SStyle& style) const {
    std::string source = mnemonic ? strip_mnemonics(text) : text;
    if (!wrap) return {source};

    int limit = (x1 - x0) - 2 * mk_text_inset(style);
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    for (;;) {
        std::size_t space = source.find(' ', pos);
        std::string word = source.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
        if (line.empty()) {
            line = word;
        } else {
            std::string candidate = line + " " + word;
            if (xf::text_width_cached(style.font, candidate) > limit) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        if (space == std::string::npos) break;
        pos = space + 1;
    }
    lines.push_back(line);
    return lines;
}

void GtkLabel::draw() {
    if (!visible) return;
    SStyle style = mk_widget_style(styles, style_name);
    if (!enabled) mk_style_set_text(style, display, screen, disabled_rgb);

    std::vector<std::string> lines = wrap_lines(style);
    int count = static_cast<int>(lines.size());
    int line_h = style.font ? mk_font_ascent(style) + mk_font_descent(style) + 2 : 14;
    int pad = mk_text_inset(style);
    int top = y0 + static_cast<int>((y1 - y0 - line_h * count) * valign);
    // Nothing is drawn outside the label's box, and a line too long for it
    // ends in an ellipsis rather than at the box's edge.
    const XRectangle clip = mk_clip_box(x0, y0, x1, y1);
    const int room = x1 - x0 - 2 * pad;

    for (int i = 0; i < count; ++i) {
        int yi = top + i * line_h;
        if (yi + line_h > y1) break;
        const std::string line = xf::fit_text(style, lines[i], room);
        int line_w = xf::text_width_cached(style.font, line);
        int x = x0 + pad + static_cast<int>((x1 - x0 - 2 * pad - line_w) * halign);
        x = std::max(x, x0 + pad);

        // Measured on the raw text, so it only lines up with mnemonic-free labels.
        if (selectable && sel_start >= 0 && sel_start < sel_end && count == 1) {
            std::size_t len = text.size();
            std::size_t start = static_cast<std::size_t>(sel_start);
            std::size_t end = std::min(static_cast<std::size_t>(sel_end), len);
            std::string prefix = text.substr(0, std::min(start, len));
            std::string chosen = start < len ? text.substr(start, end - start) : std::string();
            int chosen_w = xf::text_width_cached(style.font, chosen);
            if (chosen_w > 0 && line_h > 2) {
                XSetForeground(display, gc,
                               xf::alloc_color_cached(display, screen, selection_rgb.r,
                                                      selection_rgb.g, selection_rgb.b));
                XFillRectangle(display, window, gc, x + xf::text_width_cached(style.font, prefix),
                               yi + 1, chosen_w, line_h - 2);
            }
        }
        mk_draw_text(display, window, gc, style, x, yi + mk_font_ascent(style), line, &clip);
    }
}
