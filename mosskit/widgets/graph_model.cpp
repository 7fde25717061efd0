/*
 * Works out which items a graph shows and moves that view by wheel, drag or new data. The item
 * range spans all series, and view_start with the visible count turns an item number into a pixel.
 * follow() brings the view up to date with the data and notes the end in seen_end; zooming and
 * dragging call it first, so they start from the current items. A new graph is filled with
 * repeatable demo bars and their moving average.
 */
#include "mosskit/widgets/graph.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "mosskit/runtime/theme.hpp"

namespace {

constexpr double kMinViewCount = 5.0;  // items' worth of slots

// The demo's pseudo-random numbers in 0..1 (a 32-bit linear congruential generator).
struct DemoRandom {
    std::uint32_t state = 12345;
    double next() {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat in short cycles, so bits 16 to 30 are used; both
        // 0 and 1 can come out.
        return ((state >> 16) & 0x7FFF) / 32767.0;
    }
};

void add_demo_data(XGraph& g) {
    DemoRandom rnd;
    std::vector<XGraphBar> bars;
    double open = 100.0;
    for (int i = 0; i < 48; ++i) {
        XGraphBar bar;
        bar.open = open;
        // The step lies between -1.84 and 2.16, so the bars drift slightly upward.
        bar.close = open + (rnd.next() - 0.46) * 4;
        bar.high = std::max(bar.open, bar.close) + rnd.next() * 1.2;
        bar.low = std::min(bar.open, bar.close) - rnd.next() * 1.2;
        bars.push_back(bar);
        open = bar.close;
    }

    XGraph::Series ma;
    ma.name = "MA(5)";
    ma.rgb = {230, 126, 34};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // The first items average what there is: item 2 takes items 0 to 2, item 10 takes items 6
        // to 10.
        std::size_t first = i >= 4 ? i - 4 : 0;
        double sum = 0;
        for (std::size_t j = first; j <= i; ++j) sum += bars[j].close;
        ma.values.push_back(sum / static_cast<double>(i - first + 1));
    }

    XGraph::Series demo;
    demo.name = "DEMO";
    demo.rgb = {60, 60, 60};
    demo.kind = 2;
    demo.bars = std::move(bars);
    g.series.push_back(std::move(demo));
    g.series.push_back(std::move(ma));

    // One label for each bar: (1980 - 570) / 30 + 1 = 48, beginning at 9:30.
    for (int m = 570; m <= 1980; m += 30) {
        std::string minute = std::to_string(m % 60);
        if (minute.size() < 2) minute.insert(0, "0");
        g.x_labels.push_back(std::to_string(m / 60) + ":" + minute);
    }
}

}  // namespace

XGraph::XGraph(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles, int x,
               int y, int width, int height) {
    mk_widget_init(*this, display, screen, window, gc, styles, x, y, width, height, "XGraph",
                   "Graph");
    const MkTheme* theme = mk_theme_active_ref();
    background_rgb = theme ? mk_srgb(theme->background) : Srgb{255, 255, 255};
    grid_rgb = theme ? mk_srgb(theme->border) : Srgb{225, 225, 225};
    axis_rgb = theme ? mk_srgb(theme->muted) : Srgb{150, 150, 150};
    add_demo_data(*this);
}

namespace {

// How close to the newest item a view's right edge counts as on it.
constexpr double kEdgeSlack = 1e-6;

std::int64_t series_first(const XGraph::Series& s) { return s.source ? s.source->first() : 0; }

std::int64_t series_end(const XGraph::Series& s) {
    if (s.source) return s.source->end();
    return static_cast<std::int64_t>(std::max(s.values.size(), s.bars.size()));
}

}  // namespace

std::int64_t XGraph::item_first() const {
    if (series.empty()) return 0;
    // Starts from a series rather than from 0, since sources may begin later: firsts of 100 and
    // 120 give 100.
    std::int64_t first = series_first(series.front());
    for (const Series& s : series) first = std::min(first, series_first(s));
    return first;
}

std::int64_t XGraph::item_end() const {
    std::int64_t end = 0;
    for (const Series& s : series) end = std::max(end, series_end(s));
    return std::max(end, item_first());
}

int XGraph::item_count() const { return static_cast<int>(item_end() - item_first()); }

// A count set by zoom or drag comes before default_count, and without either the whole range
// shows. The cap at the item count is applied on reading, so a view_count of 50 over 30 items
// gives 30 and grows back as items arrive.
double XGraph::visible_count() const {
    double n = item_count();
    if (view_count > 0) return std::min(view_count, n);
    return default_count > 0 ? std::min(default_count, n) : n;
}

int XGraph::plot_width() const { return (x1 - x0) - left_margin - right_margin; }

XRectangle XGraph::plot_box() const {
    return mk_clip_box(x0 + left_margin, y0 + top_margin, x0 + left_margin + std::max(plot_width(), 0),
                       y0 + top_margin + std::max((y1 - y0) - top_margin - bottom_margin, 0));
}

double XGraph::item_w() const {
    double v = visible_count();
    return v > 0 ? plot_width() / v : plot_width();
}

int XGraph::item_x(double i) const {
    // The half puts x in the middle of the item's slot: with view_start 10 and 8 pixels per item,
    // item 12 lies 20 pixels into the plot.
    return x0 + left_margin + static_cast<int>((i - view_start + 0.5) * item_w());
}

bool XGraph::is_live() const {
    if (view_count <= 0) return true;  // the default view shows the newest items
    // Judged against the end at the last follow(), not the current one. A view of 40 from 60 with
    // seen_end 100 still counts as live after three items arrive, and follow() then moves it to
    // 63.
    double end = seen_end >= 0 ? seen_end : static_cast<double>(item_end());
    return view_start + visible_count() >= end - kEdgeSlack;
}

void XGraph::follow() {
    double first = static_cast<double>(item_first());
    double end = static_cast<double>(item_end());
    double last_start = std::max(end - visible_count(), first);
    // is_live() has to be asked before seen_end is updated below, or new items would make a live
    // view look left behind. A view that is not live stays put unless the range no longer holds
    // it.
    view_start = is_live() ? last_start : std::clamp(view_start, first, last_start);
    seen_end = end;
}

void XGraph::reset_view() {
    view_count = 0;
    view_start = std::max(static_cast<double>(item_end()) - visible_count(), static_cast<double>(item_first()));
    seen_end = static_cast<double>(item_end());
}

void XGraph::zoom_at(double factor, double anchor) {
    int n = item_count();
    if (n < 1) return;
    follow();
    double v = visible_count();
    // The minimum is applied last, so three items still give a count of 5, which visible_count()
    // caps to 3.
    double c = std::max(std::min(factor * v, static_cast<double>(n)), kMinViewCount);
    // The item under the anchor fraction stays where it is.
    double s = anchor * v + view_start - anchor * c;
    // The first item wins over the end when both limits clash. For the anchoring above: start 100,
    // 40 items, anchor 0.25 and factor 0.8 give 32 items from 102, and item 110 stays at the
    // anchor.
    s = std::max(std::min(s, static_cast<double>(item_end()) - c), static_cast<double>(item_first()));
    view_start = s;
    view_count = c;
    fire_view_change();
}

void XGraph::fire_view_change() {
    if (on_view_change) on_view_change(view_start, visible_count());
}

bool XGraph::on_button_press(int x, int y, unsigned button) {
    if (!visible || !mk_widget_hit(*this, x, y)) return false;
    if (!enabled) return false;
    focused = true;

    double w = plot_width();
    double anchor = w > 0 ? std::clamp((x - (x0 + left_margin)) / w, 0.0, 1.0) : 0.0;
    switch (button) {
    case 4: zoom_at(0.8, anchor); return true;   // wheel up: zoom in
    case 5: zoom_at(1.25, anchor); return true;  // wheel down: zoom out
    case 1:
        // Catches up before the start is recorded, so the drag is measured from the view as it
        // stands with the newest items.
        follow();
        drag_anchor_x = x;
        dragging = true;
        drag_start_view = view_start;
        return true;
    default: return false;
    }
}

void XGraph::on_motion(int x, int y) {
    hover = true;
    hover_x = x;
    hover_y = y;
    if (!dragging) return;
    follow();
    double first = static_cast<double>(item_first());
    double last_start = static_cast<double>(item_end()) - visible_count();
    // With view_count left at 0, is_live() would stay true and the next follow() would snap the
    // view back to the newest items.
    view_count = visible_count();  // a view moved by hand is no longer the default one
    // Dragging to the left moves the view toward later items.
    double w = item_w();
    // Measured from the press, not the previous motion, so rounding does not add up: 40 pixels to
    // the left at 8 per item is 5 items later.
    double s = drag_start_view + (w > 0 ? (drag_anchor_x - x) / w : 0.0);
    view_start = last_start > first ? std::clamp(s, first, last_start) : first;
    fire_view_change();
}

bool XGraph::on_button_release(unsigned button) {
    if (button != 1 || !dragging) return false;
    dragging = false;
    return true;
}

std::string XGraph::fmt(double x) {
    // Two decimals in the classic locale, whatever the program's (a grid
    // label is formatted at every frame: no stream for it).
    char text[400];  // the widest double in fixed notation, and more
    const auto [end, error] = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 2);
    std::string s(text, error == std::errc() ? end : text);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The two decimals guarantee a point that stops the stripping of zeros: 100.00 becomes "100",
    // 3.50 becomes "3.5".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
