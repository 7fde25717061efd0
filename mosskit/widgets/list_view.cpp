#include "mosskit/widgets/list_view.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card_frame.hpp"
#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/draw/rounded.hpp"
#include "mosskit/runtime/theme.hpp"

namespace {

constexpr int kIconCellW = 78;  // pixels
constexpr int kIconCellH = 66;
constexpr int kIconCaptionLimit = 69;  // captions this wide or wider are shortened
constexpr int kWheelRows = 3;          // rows one wheel step scrolls
// A report column of width w starting at x: its header cell spans x + 1 to
// x + w - 2 (outline included), so neighbouring cells keep two pixels apart,
// and its title keeps kTextPad pixels clear of that outline, rounded corners
// included; the column's cells line up with the title.
constexpr int kCellInset = 1;  // pixels
constexpr int kTextPad = 4;    // pixels

// Row geometry of the two list modes (1 compact, 2 large), in pixels.
struct ListModeGeometry {
    int row_h;
    int box;
    int box_dy;
    int text_dx;
};
constexpr ListModeGeometry kCompact{20, 14, 3, 26};
constexpr ListModeGeometry kLarge{30, 22, 4, 34};

std::string first_cell(const std::vector<std::string>& row) { return row.empty() ? std::string() : row.front(); }


// Cells of the icon grid that fit: whole lines from the top.
int icons_shown(const TListView& list) {
    int lines = (list.y1 - list.y0 - 4) / kIconCellH;
    return std::max(lines, 0) * list.icons_per_line();
}

std::uint64_t mix_text(std::uint64_t h, const std::string& text) {
    for (unsigned char c : text) h = xf::mix_underlay(h, c);
    return xf::mix_underlay(h, text.size());
}

// Everything the list draws that one of its own cards (header cells, item
// boxes) can lie over: its fill and outline, and the texts and selection
// drawn between the cards. Report rows come after every header card.
std::uint64_t underlay_of(const TListView& list, const SStyle& text_style, unsigned long fill,
                          unsigned long selection) {
    std::uint64_t h = 0;
    for (long v : {long(fill), long(text_style.line_pixel), long(text_style.line_width),
                   long(text_style.text_pixel), long(text_style.font ? text_style.font->fid : 0),
                   long(list.x0), long(list.y0), long(list.x1), long(list.y1),
                   long(list.view_mode), long(list.header_h)})
        h = xf::mix_underlay(h, static_cast<std::uint64_t>(v));
    if (list.view_mode == 3) {
        for (const TListView::TListColumn& column : list.columns)
            h = xf::mix_underlay(xf::mix_underlay(mix_text(h, column.title), static_cast<std::uint64_t>(column.width)),
                                 column.align_right);
        return h;
    }
    for (long v : {long(selection), long(list.selected), long(list.top)})
        h = xf::mix_underlay(h, static_cast<std::uint64_t>(v));
    // The rows drawn: from top in the list modes, from the first in the grid.
    int from = list.view_mode == 0 ? 0 : std::max(list.top, 0);
    int shown = list.view_mode == 0 ? icons_shown(list) : list.page_rows();
    for (int n = from; n < list.row_count() && n - from < shown; ++n) h = mix_text(h, first_cell(list.row_at(n)));
    return h;
}

unsigned long pixel_of(const TListView& list, Srgb c) {
    return xf::alloc_color_cached(list.display, list.screen, c.r, c.g, c.b);
}

void fill(const TListView& list, unsigned long pixel, int x, int y, int w, int h) {
    XSetForeground(list.display, list.gc, pixel);
    XFillRectangle(list.display, list.window, list.gc, x, y, w, h);
}

void draw_list_mode(TListView& list, const SStyle& style, const SStyle& text_style,
                    unsigned long selection_pixel, const ListModeGeometry& g) {
    int w = list.x1 - list.x0;
    int visible_rows = (list.y1 - list.y0 - 4) / g.row_h;
    if (visible_rows <= 0 || list.top < 0) return;
    int ascent = mk_font_ascent(text_style);
    int descent = mk_font_descent(text_style);
    for (int i = 0; i < visible_rows; ++i) {
        int n = list.top + i;
        if (n >= list.row_count()) break;
        int ry = list.y0 + 2 + i * g.row_h;
        if (n == list.selected) fill(list, selection_pixel, list.x0 + 2, ry, w - 4, g.row_h);
        int bx = list.x0 + 6;
        int by = ry + g.box_dy;
        xf::draw_polished(list.display, list.window, list.gc, style, bx, by, bx + g.box, by + g.box);
        mk_draw_text(list.display, list.window, list.gc, text_style, list.x0 + g.text_dx,
                     ry + (g.row_h + ascent - descent) / 2, first_cell(list.row_at(n)));
    }
}

void draw_icon_grid(TListView& list, const SStyle& style, const SStyle& text_style,
                    unsigned long selection_pixel) {
    int per_line = list.icons_per_line();
    int ascent = mk_font_ascent(text_style);
    int descent = mk_font_descent(text_style);
    for (int i = 0; i < list.row_count(); ++i) {
        int column = i % per_line;
        int line = i / per_line;
        int ox = list.x0 + column * kIconCellW + 4;
        int oy = list.y0 + line * kIconCellH + 4;
        if (oy + kIconCellH > list.y1) break;
        if (i == list.selected) fill(list, selection_pixel, ox, oy, 74, 62);
        xf::draw_polished(list.display, list.window, list.gc, style, ox + 20, oy + 3, ox + 54, oy + 37);
        std::string caption = xf::fit_text(text_style, first_cell(list.row_at(i)), kIconCaptionLimit - 1);
        int cw = xf::text_width_cached(text_style.font, caption);
        mk_draw_text(list.display, list.window, list.gc, text_style, ox + mk_half_down(74 - cw),
                     oy + 40 + mk_half_down(ascent - descent + 22), caption);
    }
}

// The header cell of the column of width w starting at x, outline included.
struct HeaderCell {
    int x0, y0, x1, y1;
};
HeaderCell header_cell(const TListView& list, int x, int w) {
    return {x + kCellInset, list.y0 + 1, x + w - 1 - kCellInset, list.y0 + list.header_h};
}

// From the column's start to where its title's and cells' text may begin
// (or, from its end, must stop), with the title on baseline y.
int text_inset(const TListView& list, const SStyle& style, int x, int w, int baseline) {
    const HeaderCell c = header_cell(list, x, w);
    const int r = xf::polished_radius(style, c.x0, c.y0, c.x1, c.y1);
    const int corner = xf::rounded_side_inset(r, c.y0, c.y1, baseline - mk_font_ascent(style),
                                              baseline + mk_font_descent(style) - 1);
    return kCellInset + 1 + corner + kTextPad;
}

// Text in the column starting at x: cut to the room inside the inset
// (ending in "…"), left or right within it, clipped to the column's rows
// top..bottom (bottom outside).
struct CellText {
    std::string shown;
    int x = 0;
    XRectangle clip{};
    int ink_right = 0;  // no pixel of it reaches this column
};

CellText cell_text(const SStyle& style, const TListView::TListColumn& column, int x, int inset, int top, int bottom,
                   const std::string& text) {
    CellText c;
    c.shown = xf::fit_text(style, text, column.width - 2 * inset);
    if (c.shown.empty()) return c;
    const int w = xf::text_width_cached(style.font, c.shown);
    c.x = column.align_right ? x + column.width - inset - w : x + inset;
    const int clip_right = x + column.width - kCellInset - 1;
    c.clip = mk_clip_box(x + kCellInset + 1, top, clip_right, bottom);
    // Glyphs stay within a line's height of their advance, as drawn text does.
    const int line = style.font ? style.font->ascent + style.font->descent : 0;
    c.ink_right = std::min(clip_right, c.x + w + line);
    return c;
}

void draw_cell_text(TListView& list, const SStyle& style, const CellText& c, int y) {
    if (!c.shown.empty()) mk_draw_text(list.display, list.window, list.gc, style, c.x, y, c.shown, &c.clip);
}

// The styles and pixels a frame of the list draws with.
struct ListPixels {
    SStyle style;
    SStyle text_style;  // in the disabled colour when the list is disabled
    unsigned long fill = 0, selection = 0, grid = 0;
};

ListPixels list_pixels(const TListView& list) {
    ListPixels p;
    p.style = mk_widget_style(list.styles, list.style_name);
    p.text_style = p.style;
    if (!list.enabled) mk_style_set_text(p.text_style, list.display, list.screen, list.disabled_rgb);
    p.fill = pixel_of(list, list.fill_rgb);
    p.selection = pixel_of(list, list.selection_rgb);
    p.grid = pixel_of(list, list.grid_rgb);
    return p;
}

std::uint64_t report_look_of(const TListView& list, const ListPixels& p) {
    std::uint64_t h = 0x3c6ef372fe94f82bull;
    for (long v : {long(p.fill), long(p.selection), long(p.grid), long(p.style.line_pixel),
                   long(p.style.line_width), long(p.text_style.text_pixel),
                   long(p.text_style.font ? p.text_style.font->fid : 0), long(list.x0), long(list.y0),
                   long(list.x1), long(list.y1), long(list.header_h), long(list.row_h), long(list.view_mode),
                   long(list.focused)})
        h = xf::mix_underlay(h, static_cast<std::uint64_t>(v));
    for (const TListView::TListColumn& column : list.columns)
        h = xf::mix_underlay(xf::mix_underlay(h, static_cast<std::uint64_t>(column.width)), column.align_right);
    return h ? h : 1;
}

}  // namespace

TListView::TListView(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles,
                     int x, int y, int width, int height) {
    mk_widget_init(*this, display, screen, window, gc, styles, x, y, width, height, "TListView",
                   "TListView");
    const MkTheme* theme = mk_theme_active_ref();
    fill_rgb = theme ? mk_srgb(theme->background) : Srgb{255, 255, 255};
    grid_rgb = theme ? mk_srgb(theme->border) : Srgb{215, 215, 215};
    disabled_rgb = theme ? mk_srgb(theme->muted) : Srgb{140, 140, 140};
    columns = {{"Name", 130}, {"Size", 70}, {"Type", 110}};
    rows = {{"alpha.txt", "12 KB", "Text file"},  {"beta.png", "340 KB", "PNG image"},
            {"gamma.cpp", "8 KB", "C++ source"},  {"delta.zip", "1.2 MB", "Archive"},
            {"epsilon", "-", "Folder"},           {"zeta.dat", "96 KB", "Data file"}};
}

void TListView::add_column(std::string title, int width, bool align_right) {
    columns.push_back({std::move(title), width, align_right});
}

std::uint64_t TListView::report_look() const { return report_look_of(*this, list_pixels(*this)); }

void TListView::draw() {
    const ShownReport was = std::exchange(shown, ShownReport{});
    if (!visible) return;
    const ListPixels p = list_pixels(*this);
    SStyle style = p.style;
    SStyle text_style = p.text_style;
    int w = x1 - x0;
    int h = y1 - y0;

    fill(*this, p.fill, x0, y0, w, h);
    XSetForeground(display, gc, style.line_pixel);
    mk_set_line_width(display, gc, style.line_width);
    XDrawRectangle(display, window, gc, x0, y0, std::max(w - 1, 0), std::max(h - 1, 0));

    xf::note_underlay(underlay_of(*this, text_style, p.fill, p.selection));

    switch (view_mode) {
    case 3: {
        const std::uint64_t look = report_look_of(*this, p);
        draw_report(style, text_style, p.selection, p.grid, was.look == look ? &was : nullptr);
        shown.look = look;
        break;
    }
    case 2: draw_list_mode(*this, style, text_style, p.selection, kLarge); break;
    case 1: draw_list_mode(*this, style, text_style, p.selection, kCompact); break;
    case 0: draw_icon_grid(*this, style, text_style, p.selection); break;
    default: break;
    }
    if (focused) mk_draw_focus_ring(display, window, gc, style, x0, y0, x1, y1, true);
}

void TListView::draw_report(SStyle& style, SStyle& text_style, unsigned long selection_pixel,
                            unsigned long grid_pixel, const ShownReport* was) {
    int ascent = mk_font_ascent(text_style);
    int descent = mk_font_descent(text_style);
    const int title_y = y0 + (header_h + ascent - descent - 1) / 2 + 1;
    std::vector<int> insets;
    int x = x0 + 2;
    for (const TListColumn& column : columns) {
        const HeaderCell cell = header_cell(*this, x, column.width);
        if (cell.x1 > cell.x0) xf::draw_polished(display, window, gc, style, cell.x0, cell.y0, cell.x1, cell.y1);
        insets.push_back(text_inset(*this, style, x, column.width, title_y));
        draw_cell_text(*this, text_style, cell_text(text_style, column, x, insets.back(), cell.y0 + 1, cell.y1, column.title),
                       title_y);
        x += column.width;
    }

    int visible_rows = page_rows();
    if (visible_rows <= 0 || top < 0) return;
    shown.top = top;
    for (int i = 0; i < visible_rows; ++i) {
        int n = top + i;
        if (n >= row_count()) break;
        shown.rows.push_back(row_at(n));
        if (n == selected) shown.selected_place = i;
        int ry = report_row_top(i);
        const std::vector<std::string>& row = shown.rows.back();
        // A frame that draws only part of the window passes over the rows
        // outside it (their grid line, below them, included); one that showed
        // the same texts in the same look keeps its ink's reach.
        const bool drawn = xf::frame_draws(mk_clip_box(x0, ry, x1, ry + row_h + 1));
        const int place = was ? n - was->top : -1;  // where the last drawing showed it
        if (!drawn && place >= 0 && static_cast<std::size_t>(place) < was->rows.size() &&
            was->ink_right.size() == was->rows.size() && was->rows[static_cast<std::size_t>(place)] == row) {
            shown.ink_right.push_back(was->ink_right[static_cast<std::size_t>(place)]);
            continue;
        }
        std::vector<CellText> cells;
        int ink = x0;
        int cx = x0 + 2;
        for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
            cells.push_back(cell_text(text_style, columns[c], cx, insets[c], ry, ry + row_h, row[c]));
            if (!cells.back().shown.empty()) ink = std::max(ink, cells.back().ink_right);
            cx += columns[c].width;
        }
        shown.ink_right.push_back(ink);
        if (!drawn) continue;
        if (n == selected) fill(*this, selection_pixel, x0 + 2, ry, x1 - x0 - 4, row_h);
        XSetForeground(display, gc, grid_pixel);
        XDrawLine(display, window, gc, x0 + 2, ry + row_h, x1 - 2, ry + row_h);
        for (const CellText& cell : cells) draw_cell_text(*this, text_style, cell, ry + (row_h + ascent - descent) / 2);
    }
}

bool TListView::on_button_press(int x, int y, unsigned button) {
    if (!visible || !mk_widget_hit(*this, x, y)) return false;
    if (enabled && (button == 4 || button == 5)) {  // the wheel scrolls, focused or not
        scroll_by(button == 4 ? -kWheelRows : kWheelRows);
        return true;
    }
    if (!enabled || button != 1) return false;
    focused = true;

    int index = 0;
    if (view_mode == 3) {
        if (y < y0 + header_h || row_h <= 0) return true;
        index = (y - report_row_top(0)) / row_h + top;
    } else if (view_mode == 1 || view_mode == 2) {
        int rh = view_mode == 2 ? kLarge.row_h : kCompact.row_h;
        index = (y - y0 - 2) / rh + top;
    } else if (view_mode == 0) {
        int per_line = icons_per_line();
        int column = (x - x0 - 4) / kIconCellW;
        int line = (y - y0 - 4) / kIconCellH;
        if (column >= per_line) return true;
        index = line * per_line + column;
    } else {
        return true;  // a mode that draws no rows has none to select
    }
    if (index >= 0 && index < row_count()) {
        selected = index;
        if (on_select) on_select();
    }
    return true;
}

void TListView::keep_selection_visible() {
    if (view_mode < 1 || view_mode > 3 || selected < 0) return;
    int rh = view_mode == 3 ? row_h : view_mode == 2 ? kLarge.row_h : kCompact.row_h;
    if (rh <= 0) return;
    int visible_rows = page_rows();
    if (selected < top) top = selected;
    if (selected >= top + visible_rows) top = selected - visible_rows + 1;
}

int TListView::icons_per_line() const { return std::max(1, (x1 - x0) / kIconCellW); }

int TListView::row_count() const { return row_source ? row_source->count() : static_cast<int>(rows.size()); }

std::vector<std::string> TListView::row_at(int index) const {
    if (index < 0 || index >= row_count()) return {};
    return row_source ? row_source->row(index) : rows[static_cast<std::size_t>(index)];
}

int TListView::page_rows() const {
    if (view_mode < 1 || view_mode > 3) return 0;
    int room = y1 - y0 - (view_mode == 3 ? header_h : 0);
    int rh = view_mode == 3 ? row_h : view_mode == 2 ? kLarge.row_h : kCompact.row_h;
    return rh > 0 ? std::max((room - 4) / rh, 0) : 0;
}

int TListView::last_top() const { return std::max(row_count() - std::max(page_rows(), 1), 0); }

void TListView::scroll_by(int rows_moved) { top = std::clamp(top + rows_moved, 0, last_top()); }
