#include "mosskit/widgets/list_scroll.hpp"

#include <algorithm>

namespace {

bool meet(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }  // [a0, a1) and [b0, b1)

// Row k of the last drawing shows as row i now: same texts, and selected
// both times or neither.
bool same_row(const TListView& list, int i, int k) {
    const int n = list.top + i;
    return n < list.row_count() && (n == list.selected) == (k == list.shown.selected_place) &&
           list.row_at(n) == list.shown.rows[static_cast<std::size_t>(k)];
}

}  // namespace

bool mk_list_scroll(const TListView& list, const std::vector<XRectangle>& cards, TListScroll& plan) {
    const TListView::ShownReport& shown = list.shown;
    // The focus ring crosses the rows where they end.
    if (list.view_mode != 3 || !list.visible || list.focused || shown.look == 0 ||
        shown.look != list.report_look())
        return false;
    const int shift = list.top - shown.top;  // rows
    const int old_count = static_cast<int>(shown.rows.size());
    const int kept = old_count - shift;  // rows still shown
    if (shift < 0 || kept <= 0) return false;
    for (int i = 0; i < kept; ++i)
        if (!same_row(list, i, i + shift)) return false;

    // Pixel line report_row_top(i) shows row i - 1's grid line under row i's
    // selection and text: moved up with the rows below it, except for the
    // first row's, whose line above is the header's, and the first new row's.
    const int x = list.x0, width = list.x1 - list.x0;
    const int first_line = list.report_row_top(0);
    const int end = list.report_row_top(kept);  // the first new row's top, drawn again
    const int dy = shift * list.row_h;          // pixels
    int from = first_line + 1;                  // the first moved line at its new place
    if (shift > 0) {
        // Pixels of cards (the header's shadow) neither move nor are moved over:
        // the lines down to the lowest of those reaching in from above are drawn.
        for (bool lower = true; lower;) {
            lower = false;
            for (const XRectangle& c : cards) {
                if (!meet(c.x, c.x + c.width, x, x + width) || !meet(c.y, c.y + c.height, from, end + dy)) continue;
                if (c.y > from) return false;
                from = c.y + c.height;
                lower = true;
            }
        }
        if (from >= end) return false;
    }
    plan = TListScroll{};
    auto strip = [&](int y0, int y1) {  // lines y0 .. y1 - 1 across the list
        if (y1 > y0)
            plan.redraw.push_back(mk_clip_box(x, y0, x + width, y1));
    };
    if (shift > 0) {
        plan.moves = true;
        // Right of every moved row's text the rows look alike (the list's
        // fill and a grid line each), so those columns need not move; a
        // selected row's highlight does.
        int moved_right = x + width;
        const bool selection_moves = shown.selected_place >= shift && shown.selected_place < old_count;
        if (!selection_moves && shown.ink_right.size() == shown.rows.size()) {
            moved_right = x + 1;
            for (int k = shift; k < old_count; ++k)
                moved_right = std::max(moved_right, shown.ink_right[static_cast<std::size_t>(k)]);
            moved_right = std::min(moved_right, x + width);
        }
        plan.from = mk_clip_box(x, from + dy, moved_right, end + dy);
        plan.to_y = from;
        strip(first_line, from);
    }
    // The new rows, each with its grid line, and the places now empty.
    strip(end, list.report_row_top(list.page_rows()) + 1);
    return true;
}
