#include "mosskit/widgets/label_update.hpp"

#include <algorithm>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/widgets/widget_common.hpp"

namespace {

// Bytes both texts begin with, ending on a whole UTF-8 character.
std::size_t common_head(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    while (n > 0 && n < a.size() && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
    return n;
}

// Bytes both texts end with, past their first head bytes and starting on
// a whole UTF-8 character.
std::size_t common_tail(const std::string& a, const std::string& b, std::size_t head) {
    std::size_t n = 0;
    while (n < a.size() - head && n < b.size() - head && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    while (n > 0 && (static_cast<unsigned char>(a[a.size() - n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

bool mk_label_update(const GtkLabel& label, XLabelUpdate& plan) {
    plan.redraw.clear();
    if (!label.visible || label.shown.look == 0) return false;
    plan.next = label.lay_out();
    const GtkLabel::Layout& was = label.shown;
    const GtkLabel::Layout& is = plan.next;
    if (is.look != was.look || is.line_h != was.line_h) return false;
    const SStyle style = mk_widget_style(label.styles, label.style_name);
    const XRectangle box = mk_clip_box(label.x0, label.y0, label.x1, label.y1);
    // A glyph's ink may reach past its advance, and before its pen position,
    // by less than a line's height on either side.
    const int reach = is.line_h;
    auto add = [&](int left, int right, int top) {
        const XRectangle r = xf::intersection(mk_clip_box(left - reach, top - reach / 2, right + reach,
                                                          top + is.line_h + reach / 2),
                                              box);
        if (r.width > 0 && r.height > 0) plan.redraw.push_back(r);
    };
    for (std::size_t k = 0; k < std::max(was.lines.size(), is.lines.size()); ++k) {
        const GtkLabel::Line* a = k < was.lines.size() ? &was.lines[k] : nullptr;
        const GtkLabel::Line* b = k < is.lines.size() ? &is.lines[k] : nullptr;
        if (a && b && *a == *b) continue;
        if (a && b && a->x == b->x && a->y == b->y) {
            // The same start: what both begin with is drawn where it was, and
            // of the same width, what both end with too.
            const std::size_t head = common_head(a->text, b->text);
            const int from = a->x + xf::text_width_cached(style.font, b->text.substr(0, head));
            int to = a->x + std::max(a->width, b->width);
            if (a->width == b->width) {
                const std::size_t tail = common_tail(a->text, b->text, head);
                to -= xf::text_width_cached(style.font, b->text.substr(b->text.size() - tail));
            }
            add(from, to, a->y);
            continue;
        }
        if (a) add(a->x, a->x + a->width, a->y);
        if (b) add(b->x, b->x + b->width, b->y);
    }
    return true;
}
