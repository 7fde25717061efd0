/*
 * Turns a label's text into placed lines and paints them. lay_out() strips mnemonics, wraps,
 * shortens and aligns the text, and hashes what else the pixels depend on into look; draw() paints
 * such a layout and keeps it in shown. A later layout can then be compared with shown to find the
 * lines that changed. draw() builds the style anew, so the layout it gets must come from the
 * label's present state.
 */
#include "mosskit/widgets/label.hpp"

#include <algorithm>
#include <functional>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/card_frame.hpp"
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
            // Skips the second "&" so that it does not start a marker of its own: "&&&x" gives
            // "&x".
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

// Fills each line with as many words as fit, breaking at spaces only. There is at least one line,
// an empty one for empty text.
std::vector<std::string> GtkLabel::wrap_lines(const SStyle& style) const {
    std::string source = mnemonic ? strip_mnemonics(text) : text;
    if (!wrap) return {source};

    // The same width that lay_out() gives fit_text, so a line of several words that passed here is
    // not shortened there.
    int limit = (x1 - x0) - 2 * mk_text_inset(style);
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    for (;;) {
        std::size_t space = source.find(' ', pos);
        std::string word = source.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
        if (line.empty()) {
            // The first word of a line is taken without measuring. One wider than the limit
            // therefore gets its own line, which lay_out() shortens.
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
        // Has to come before the step past the space: npos + 1 wraps to 0 and would start the text
        // over.
        if (space == std::string::npos) break;
        pos = space + 1;
    }
    lines.push_back(line);
    return lines;
}

GtkLabel::Layout GtkLabel::lay_out() const {
    Layout layout;
    if (!visible) return layout;
    SStyle style = mk_widget_style(styles, style_name);
    if (!enabled) mk_style_set_text(style, display, screen, disabled_rgb);

    std::vector<std::string> lines = wrap_lines(style);
    const int count = static_cast<int>(lines.size());
    layout.line_h = style.font ? mk_font_ascent(style) + mk_font_descent(style) + 2 : 14;
    const int pad = mk_text_inset(style);
    // Two lines of 16 pixels in a box 40 high, with valign 0.5, start 4 pixels below its top.
    const int top = y0 + static_cast<int>((y1 - y0 - layout.line_h * count) * valign);
    // A line too long for the box ends in an ellipsis rather than at its edge.
    const int room = x1 - x0 - 2 * pad;
    for (int i = 0; i < count; ++i) {
        const int yi = top + i * layout.line_h;
        // A line that would cross the bottom edge is left out whole, and so are those after it.
        if (yi + layout.line_h > y1) break;
        Line line;
        line.text = xf::fit_text(style, lines[i], room);
        line.width = xf::text_width_cached(style.font, line.text);
        line.x = std::max(x0 + pad + static_cast<int>((x1 - x0 - 2 * pad - line.width) * halign), x0 + pad);
        line.y = yi;
        layout.lines.push_back(std::move(line));
    }

    // The offsets count bytes of the unwrapped text, so the highlight is shown only when there is
    // a single line.
    const bool chosen = selectable && sel_start >= 0 && sel_start < sel_end && count == 1;
    layout.highlight = chosen;
    // A new input to the drawing that does not show in a line's text, place or width must be mixed
    // in here, or mk_label_update() would take the old pixels as current. Alignment is left out
    // because it shows in the lines' positions.
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (long v : {long(x0), long(y0), long(x1), long(y1), long(style.font ? style.font->fid : 0),
                   long(style.text_pixel), long(chosen), long(selection_rgb.r), long(selection_rgb.g),
                   long(selection_rgb.b)})
        h = xf::mix_underlay(h, static_cast<std::uint64_t>(v));
    // The highlight is measured on the raw text, which then counts as a whole.
    if (chosen)
        for (long v : {long(sel_start), long(sel_end), long(std::hash<std::string>{}(text))})
            h = xf::mix_underlay(h, static_cast<std::uint64_t>(v));
    // 0 is kept for a label that shows nothing, so a hash of 0 becomes 1.
    layout.look = h ? h : 1;
    return layout;
}

void GtkLabel::draw() { draw(lay_out()); }

void GtkLabel::draw(const Layout& layout) {
    // Cleared first, so a hidden label leaves look at 0 and no partial update is planned from it.
    // For the same reason layout must not refer to shown itself, whose lines would be gone before
    // the loop.
    shown = Layout{};
    if (!visible) return;
    SStyle style = mk_widget_style(styles, style_name);
    if (!enabled) mk_style_set_text(style, display, screen, disabled_rgb);
    const int line_h = layout.line_h;
    // Nothing is drawn outside the label's box.
    const XRectangle clip = mk_clip_box(x0, y0, x1, y1);
    for (const Line& line : layout.lines) {
        // Measured on the raw text, so it only lines up with mnemonic-free labels.
        if (layout.highlight) {
            std::size_t len = text.size();
            std::size_t start = static_cast<std::size_t>(sel_start);
            // A selection may run past the text: bytes 3 to 9 of "hello" highlight "lo", and a
            // start beyond the end highlights nothing.
            std::size_t end = std::min(static_cast<std::size_t>(sel_end), len);
            std::string prefix = text.substr(0, std::min(start, len));
            std::string chosen = start < len ? text.substr(start, end - start) : std::string();
            int chosen_w = xf::text_width_cached(style.font, chosen);
            if (chosen_w > 0 && line_h > 2) {
                XSetForeground(display, gc,
                               xf::alloc_color_cached(display, screen, selection_rgb.r,
                                                      selection_rgb.g, selection_rgb.b));
                // Filled before the text so that the glyphs lie on top. It leaves a pixel free
                // above and below, hence the test for a line height over 2.
                XFillRectangle(display, window, gc, line.x + xf::text_width_cached(style.font, prefix),
                               line.y + 1, chosen_w, line_h - 2);
            }
        }
        // line.y is the top of the line while text is drawn from its baseline, so the ascent is
        // added.
        mk_draw_text(display, window, gc, style, line.x, line.y + mk_font_ascent(style), line.text, &clip);
    }
    shown = layout;
}
