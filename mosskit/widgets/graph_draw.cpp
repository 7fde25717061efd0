#include "mosskit/widgets/graph.hpp"

#include <algorithm>
#include <cmath>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/rounded.hpp"

namespace {

// More grid lines than any sound range can produce (about ten); the cap keeps a
// range too narrow for double precision from looping for ever.
constexpr int kMaxTicks = 64;

int to_short(int v) { return std::clamp(v, -32768, 32767); }

// A line series' values, from its source or its own vector, by item number.
class LineValues {
public:
    explicit LineValues(const XGraph::Series& s) : s_(s) {}
    std::int64_t first() const { return s_.source ? s_.source->first() : 0; }
    std::int64_t end() const {
        return s_.source ? s_.source->end() : static_cast<std::int64_t>(s_.values.size());
    }
    double value(std::int64_t i) const {
        if (i < first() || i >= end()) return NAN;
        return s_.source ? s_.source->value(i) : s_.values[static_cast<std::size_t>(i)];
    }
    bool range(std::int64_t from, std::int64_t to, double& lo, double& hi) const {
        from = std::max(from, first());
        to = std::min(to, end());
        if (from >= to) return false;
        if (s_.source) return s_.source->range(from, to, lo, hi);
        bool any = false;
        for (std::int64_t i = from; i < to; ++i) {
            double v = s_.values[static_cast<std::size_t>(i)];
            if (std::isnan(v)) continue;
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
        return any;
    }

private:
    const XGraph::Series& s_;
};

// Colours are allocated on the style manager's connection and screen.
unsigned long pixel_for(const XGraph& g, Srgb c) {
    Display* d = g.styles ? g.styles->display : g.display;
    int screen = g.styles ? g.styles->screen : g.screen;
    return xf::alloc_color_cached(d, screen, c.r, c.g, c.b);
}

// Everything the parts of one frame share.
struct Frame {
    XGraph& g;
    SStyle style;
    unsigned long background = 0;
    unsigned long grid = 0;
    unsigned long axis = 0;
    double lo = 0;
    double hi = 1;
    double r = 1;
    int px = 0;  // plot area, window pixels
    int py = 0;
    int pw = 0;
    int ph = 0;
    std::int64_t i0 = 0;  // items in view and held: i0 <= i < i1
    std::int64_t i1 = 0;

    // Pixels below the plot top; an empty range or a far-off value must not
    // overflow the conversion.
    int offset_of(double val) const {
        double d = ph * (hi - val) / r;
        if (!std::isfinite(d)) return 0;
        return static_cast<int>(std::clamp(d, -1e6, 1e6));
    }
    int y_of(double val) const { return py + offset_of(val); }
    int text_w(const std::string& s) const { return xf::text_width_cached(style.font, s); }
    void text(int x, int y, const std::string& s) const {
        mk_draw_text(g.display, g.window, g.gc, style, x, y, s);
    }
    void fg(unsigned long pixel) const { XSetForeground(g.display, g.gc, pixel); }
    void fg(Srgb c) const { fg(pixel_for(g, c)); }
    void line(int xa, int ya, int xb, int yb) const {
        XDrawLine(g.display, g.window, g.gc, xa, ya, xb, yb);
    }
};


void draw_grid(const Frame& f, const std::vector<double>& ticks) {
    for (double t : ticks) {
        int y = f.y_of(t);
        f.fg(f.grid);
        f.line(f.px, y, f.px + f.pw, y);
        std::string label = XGraph::fmt(t);
        f.text(f.px - f.text_w(label) - 6, y + 4, label);
    }
}

void draw_polyline(const Frame& f, const std::vector<XPoint>& points) {
    if (points.size() >= 2) {
        XDrawLines(f.g.display, f.g.window, f.g.gc, const_cast<XPoint*>(points.data()),
                   static_cast<int>(points.size()), CoordModeOrigin);
    } else if (points.size() == 1) {
        // A reading between two gaps shows as a dot of the line's width.
        XFillRectangle(f.g.display, f.g.window, f.g.gc, points[0].x - 1, points[0].y - 1, 2, 2);
    }
}

// Items at least a pixel apart: a line through their centres, broken at gaps.
void draw_line_points(const Frame& f, const LineValues& line) {
    std::vector<XPoint> run;
    bool broken = false;
    for (std::int64_t i = f.i0; i < f.i1; ++i) {
        double v = line.value(i);
        if (std::isnan(v)) {
            draw_polyline(f, run);
            run.clear();
            broken = true;
            continue;
        }
        run.push_back(XPoint{static_cast<short>(to_short(f.g.item_x(static_cast<double>(i)))),
                             static_cast<short>(to_short(f.y_of(v)))});
    }
    // A series of one item has no line to draw; a lone item after a gap does.
    if (broken || run.size() >= 2) draw_polyline(f, run);
}

// More items than pixels: each pixel column shows the lowest to the highest
// value of its items, joined to the column before, so a day of readings
// costs one range query per column.
void draw_line_columns(const Frame& f, const LineValues& line) {
    std::vector<XRectangle> columns;
    double per_pixel = 1.0 / f.g.item_w();  // items
    bool joined = false;
    int prev_top = 0, prev_bottom = 0;
    for (int x = 0; x < f.pw; ++x) {
        auto from = static_cast<std::int64_t>(std::floor(f.g.view_start + x * per_pixel));
        auto to = static_cast<std::int64_t>(std::floor(f.g.view_start + (x + 1) * per_pixel));
        double lo = 0, hi = 0;
        if (!line.range(std::max(from, f.i0), std::min(std::max(to, from + 1), f.i1), lo, hi)) {
            joined = false;
            continue;
        }
        int top = f.y_of(hi), bottom = f.y_of(lo);
        int drawn_top = top, drawn_bottom = bottom;
        if (joined) {
            drawn_bottom = std::max(drawn_bottom, prev_top);
            drawn_top = std::min(drawn_top, prev_bottom);
        }
        // One pixel wide: the columns touch, and two rows tall where flat, as the line is.
        columns.push_back(XRectangle{static_cast<short>(to_short(f.px + x)), static_cast<short>(to_short(drawn_top)),
                                     1, static_cast<unsigned short>(std::clamp(drawn_bottom - drawn_top + 2, 1, 65535))});
        prev_top = top;
        prev_bottom = bottom;
        joined = true;
    }
    if (!columns.empty())
        XFillRectangles(f.g.display, f.g.window, f.g.gc, columns.data(), static_cast<int>(columns.size()));
}

void draw_line_series(const Frame& f, const XGraph::Series& s) {
    LineValues line(s);
    f.fg(s.rgb);
    if (f.g.item_w() < 1.0) {
        draw_line_columns(f, line);
        return;
    }
    mk_set_line_width(f.g.display, f.g.gc, 2);
    draw_line_points(f, line);
    mk_set_line_width(f.g.display, f.g.gc, 1);
}

void draw_bar_series(const Frame& f, const XGraph::Series& s) {
    double iw = f.g.item_w();
    int body_w = std::max(1, static_cast<int>(iw * 0.6));
    int tick = std::max(1, static_cast<int>(iw * 0.35));
    std::int64_t end = std::min(f.i1, static_cast<std::int64_t>(s.bars.size()));
    for (std::int64_t i = std::max<std::int64_t>(f.i0, 0); i < end; ++i) {
        const XGraphBar& b = s.bars[static_cast<std::size_t>(i)];
        int x = f.g.item_x(static_cast<double>(i));
        f.fg(b.close >= b.open ? s.up_rgb : s.down_rgb);
        f.line(x, f.y_of(b.high), x, f.y_of(b.low));
        if (s.kind == 1) {
            f.line(x - tick, f.y_of(b.open), x, f.y_of(b.open));
            f.line(x, f.y_of(b.close), x + tick, f.y_of(b.close));
        } else {
            double top = std::max(b.open, b.close);
            double bottom = std::min(b.open, b.close);
            int h = f.offset_of(bottom) - f.offset_of(top);
            XFillRectangle(f.g.display, f.g.window, f.g.gc, x - body_w / 2, f.y_of(top), body_w,
                           std::max(h, 1));
        }
    }
}

void set_dashed(const XGraph& g, bool dashed) {
    XGCValues v{};
    v.line_style = dashed ? LineOnOffDash : LineSolid;
    XChangeGC(g.display, g.gc, GCLineStyle, &v);
}

void draw_levels(const Frame& f) {
    for (const XGraph::Level& level : f.g.levels) {
        if (!(level.value >= f.lo && level.value <= f.hi)) continue;
        int y = f.y_of(level.value);
        f.fg(f.axis);
        set_dashed(f.g, true);
        f.line(f.px, y, f.px + f.pw, y);
        set_dashed(f.g, false);
        // Above the line where there is room, else below it.
        int ty = y - 4 >= f.py + 12 ? y - 4 : y + 14;
        f.text(f.px + f.pw - f.text_w(level.label) - 6, ty, level.label);
    }
}

void draw_item_axis(const Frame& f) {
    int base = f.py + f.ph;
    f.fg(f.axis);
    f.line(f.px, base, f.px + f.pw, base);
    int stride = XGraph::label_stride(f.pw, f.g.visible_count());
    // Labels of a source's items come from item_label; the vector of labels
    // may outnumber the items (the demo labels stay after the series go).
    std::int64_t labels = f.g.item_label ? f.i1 : static_cast<std::int64_t>(f.g.x_labels.size());
    // Ticks keep the current foreground: the axis colour until the first label
    // switched it to the text colour.
    for (std::int64_t i = f.i0; i < f.i1; i += stride) {
        if (i < 0 || i >= labels) continue;
        int x = f.g.item_x(static_cast<double>(i));
        f.line(x, base, x, base + 4);
        std::string label = f.g.item_label ? f.g.item_label(i) : f.g.x_labels[static_cast<std::size_t>(i)];
        f.text(x - f.text_w(label) / 2, base + 16, label);
    }
}

// The name and the latest value; a line that ends in a gap shows its name alone.
std::string legend_label(const XGraph::Series& s) {
    std::string label = s.name;
    if (s.kind != 0) {
        if (!s.bars.empty()) label += " " + XGraph::fmt(s.bars.back().close);
        return label;
    }
    LineValues line(s);
    double last = line.value(line.end() - 1);
    if (!std::isnan(last)) label += " " + XGraph::fmt(last);
    return label;
}

// Several entries sit on a panel of the background, so the lines running
// under them do not cross their names.
void draw_legend_panel(const Frame& f) {
    if (f.g.series.size() < 2) return;
    int widest = 0;
    for (const XGraph::Series& s : f.g.series) widest = std::max(widest, f.text_w(legend_label(s)));
    int top = f.g.y0 + 9;
    int w = 32 + widest + 6;
    int h = 16 * static_cast<int>(f.g.series.size()) + 2;
    f.fg(f.background);
    XFillRectangle(f.g.display, f.g.window, f.g.gc, f.px + 2, top, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
    f.fg(f.grid);
    XDrawRectangle(f.g.display, f.g.window, f.g.gc, f.px + 2, top, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
}

void draw_legend(const Frame& f) {
    draw_legend_panel(f);
    for (std::size_t k = 0; k < f.g.series.size(); ++k) {
        const XGraph::Series& s = f.g.series[k];
        int y = f.g.y0 + 22 + 16 * static_cast<int>(k);
        f.fg(s.rgb);
        mk_set_line_width(f.g.display, f.g.gc, 2);
        f.line(f.px + 8, y - 4, f.px + 26, y - 4);
        mk_set_line_width(f.g.display, f.g.gc, 1);
        f.text(f.px + 32, y, legend_label(s));
    }
}

void draw_crosshair(const Frame& f) {
    const XGraph& g = f.g;
    if (!g.hover || g.hover_x < f.px || g.hover_x > f.px + f.pw || g.hover_y < f.py ||
        g.hover_y > f.py + f.ph)
        return;

    set_dashed(g, true);
    f.fg(f.axis);
    f.line(g.hover_x, f.py, g.hover_x, f.py + f.ph);
    f.line(f.px, g.hover_y, f.px + f.pw, g.hover_y);
    set_dashed(g, false);

    // Labels may outnumber the items (the demo labels stay after the series go).
    double k_pos = std::floor((g.hover_x - f.px) / g.item_w() + g.view_start);
    bool k_ok = k_pos >= 0 && k_pos < 1e15;
    std::int64_t k = k_ok ? static_cast<std::int64_t>(k_pos) : 0;
    std::string box;
    if (k_ok && g.item_label && k >= g.item_first() && k < g.item_end())
        box = g.item_label(k);
    else if (k_ok && !g.item_label && k < static_cast<std::int64_t>(g.x_labels.size()))
        box = g.x_labels[static_cast<std::size_t>(k)];
    double value = f.ph > 0 ? f.hi - f.r * (g.hover_y - f.py) / f.ph : f.hi;
    box += "  v=" + XGraph::fmt(value);
    for (const XGraph::Series& s : g.series) {
        if (!k_ok) break;
        if (s.kind == 0) {
            double v = LineValues(s).value(k);
            if (!std::isnan(v)) box += "  " + s.name + " " + XGraph::fmt(v);
        } else if (k < static_cast<std::int64_t>(s.bars.size())) {
            const XGraphBar& b = s.bars[static_cast<std::size_t>(k)];
            box += "  O " + XGraph::fmt(b.open) + " H " + XGraph::fmt(b.high) + " L " +
                   XGraph::fmt(b.low) + " C " + XGraph::fmt(b.close);
        }
    }

    int w = f.text_w(box);
    int bx = std::min(g.hover_x + 12, f.px + f.pw - w - 10);
    f.fg(f.background);
    XFillRectangle(g.display, g.window, g.gc, bx, g.y0 + 12, w + 8, 16);
    f.fg(f.axis);
    XDrawRectangle(g.display, g.window, g.gc, bx, g.y0 + 12, w + 8, 16);
    f.text(bx + 4, g.y0 + 24, box);
}

}  // namespace

void XGraph::value_range(double& lo, double& hi) const {
    if (!auto_range) {
        lo = range_min;
        hi = range_max;
        return;
    }
    double v = visible_count();
    auto i0 = static_cast<std::int64_t>(std::floor(view_start));
    auto i1 = static_cast<std::int64_t>(std::ceil(view_start + v));
    lo = 1e300;
    hi = -1e300;
    for (const Series& s : series) {
        if (s.kind == 0) {
            double a = 0, b = 0;
            if (LineValues(s).range(i0, i1, a, b)) {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
            continue;
        }
        auto len = static_cast<std::int64_t>(s.bars.size());
        for (std::int64_t i = std::max<std::int64_t>(i0, 0); i < i1 && i < len; ++i) {
            lo = std::min(lo, s.bars[static_cast<std::size_t>(i)].low);
            hi = std::max(hi, s.bars[static_cast<std::size_t>(i)].high);
        }
    }
    if (lo > hi) {
        lo = 0;
        hi = 1;
        return;
    }
    // A flat trace (an idle GPU) would pad by almost nothing and every grid
    // label would read the same; give it a few units either side instead.
    double p = hi - lo < 1e-6 * std::max(1.0, std::fabs(hi))
                   ? std::max(1.0, 0.05 * std::fabs(hi))
                   : (hi - lo) * 0.06 + 1e-9;
    lo -= p;
    hi += p;
}

double XGraph::tick_step(double range) {
    double rough = range / 6;
    double m = std::pow(10.0, std::floor(std::log10(rough)));
    double q = rough / m;
    if (q < 1.5) return m;
    if (q < 3.5) return 2 * m;
    if (q < 7.5) return 5 * m;
    return 10 * m;
}

std::vector<double> XGraph::ticks(double lo, double hi) {
    std::vector<double> out;
    double step = tick_step(hi - lo);
    // An empty, inverted or non-finite range has no grid.
    if (!(step > 0) || !std::isfinite(step)) return out;
    double t0 = std::ceil(lo / step) * step;
    for (int k = 0; k < kMaxTicks; ++k) {
        double t = t0 + k * step;
        if (t > hi || (!out.empty() && t == out.back())) break;
        out.push_back(t);
    }
    return out;
}

int XGraph::label_stride(int plot_width, double visible) {
    int slots = plot_width > 179 ? plot_width / 90 : 1;
    return std::max(1, static_cast<int>(std::ceil(visible / slots)));
}

void XGraph::draw() {
    if (!visible) return;
    follow();
    Frame f{*this, mk_widget_style(styles, style_name)};
    f.background = pixel_for(*this, background_rgb);
    f.grid = pixel_for(*this, grid_rgb);
    f.axis = pixel_for(*this, axis_rgb);
    f.fg(f.background);
    xf::draw_shell(display, window, gc, f.style, background_rgb, true, 1.0, x0, y0, x1, y1, true);

    value_range(f.lo, f.hi);
    f.r = f.hi - f.lo;
    std::vector<double> grid_values = ticks(f.lo, f.hi);

    int widest = 0;
    for (double t : grid_values) widest = std::max(widest, f.text_w(fmt(t)));
    left_margin = std::max(min_left_margin, widest + 14);
    if ((x1 - x0) / 3 < left_margin) left_margin = std::max((x1 - x0) / 3, min_left_margin);

    f.px = x0 + left_margin;
    f.pw = plot_width();
    f.py = y0 + 6;
    f.ph = (y1 - y0) - bottom_band - 12;
    double v = visible_count();
    f.i0 = std::max(static_cast<std::int64_t>(std::floor(view_start)), item_first());
    f.i1 = std::min(static_cast<std::int64_t>(std::ceil(view_start + v)), item_end());

    draw_grid(f, grid_values);
    for (const Series& s : series) {
        if (s.kind == 0)
            draw_line_series(f, s);
        else
            draw_bar_series(f, s);
    }
    draw_levels(f);
    draw_item_axis(f);
    f.fg(f.axis);
    XDrawRectangle(display, window, gc, f.px, f.py, std::max(f.pw, 0), std::max(f.ph, 0));
    draw_legend(f);
    draw_crosshair(f);

    if (focused) mk_draw_focus_ring(display, window, gc, f.style, x0, y0, x1, y1, true);
    f.fg(f.style.line_pixel);
    if (xf::shell_rounded_flag()) {
        xf::shell_rounded_flag() = false;
    } else {
        XDrawRectangle(display, window, gc, x0, y0, x1 - x0, y1 - y0);
    }
}
