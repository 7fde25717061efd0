#include "mosskit/widgets/graph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/rounded.hpp"
#include "mosskit/widgets/column_fill.hpp"
#include "mosskit/widgets/time_axis.hpp"

namespace {

// More grid lines than any sound range can produce (about ten); the cap keeps a
// range too narrow for double precision from looping for ever.
constexpr int kMaxTicks = 64;

// One short of the type's lowest, so that a stroke's copy one pixel left or
// up stays in range.
int to_short(int v) { return std::clamp(v, -32767, 32767); }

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
    double item_w = 1;  // pixels per item, XGraph::item_w() worked out once: it asks every series
    int line_h = 14;  // pixels, a line of text
    mutable std::vector<XRectangle> labels_drawn{};  // the levels' labels, for the crosshair to avoid

    // Pixels below the plot top; an empty range or a far-off value must not
    // overflow the conversion.
    int offset_of(double val) const {
        double d = ph * (hi - val) / r;
        if (!std::isfinite(d)) return 0;
        return static_cast<int>(std::clamp(d, -1e6, 1e6));
    }
    int y_of(double val) const { return py + offset_of(val); }
    // XGraph::item_x with the frame's item width.
    int x_of(double i) const { return g.x0 + g.left_margin + static_cast<int>((i - g.view_start + 0.5) * item_w); }
    int text_w(const std::string& s) const { return xf::text_width_cached(style.font, s); }
    // Text clipped to the widget, or to clip when given.
    void text(int x, int y, const std::string& s, const XRectangle* clip = nullptr) const {
        const XRectangle box = mk_clip_box(g.x0, g.y0, g.x1, g.y1);
        mk_draw_text(g.display, g.window, g.gc, style, x, y, s, clip ? clip : &box);
    }
    // The baseline that centres a line of text on y.
    int centred_baseline(int y) const { return y + mk_half_down(mk_font_ascent(style) - mk_font_descent(style)); }
    void fg(unsigned long pixel) const { XSetForeground(g.display, g.gc, pixel); }
    void fg(Srgb c) const { fg(pixel_for(g, c)); }
    void line(int xa, int ya, int xb, int yb) const {
        XDrawLine(g.display, g.window, g.gc, xa, ya, xb, yb);
    }
    // What follows is drawn only inside the plot (its frame included), until unclip().
    void clip_to_plot() const {
        XRectangle plot = mk_clip_box(px, py, px + std::max(pw, 0) + 1, py + std::max(ph, 0) + 1);
        mk_clip_gc(g.display, g.gc, &plot);
    }
    void unclip() const { mk_clip_gc(g.display, g.gc, nullptr); }
};


void draw_grid(const Frame& f, const std::vector<double>& ticks) {
    for (double t : ticks) {
        int y = f.y_of(t);
        f.fg(f.grid);
        f.line(f.px, y, f.px + f.pw, y);
        std::string label = XGraph::fmt(t);
        f.text(f.px - f.text_w(label) - 6, f.centred_baseline(y), label);
    }
    // The unit above the values, where the top label cannot reach.
    if (!f.g.value_unit.empty())
        f.text(f.px - f.text_w(f.g.value_unit) - 6, f.g.y0 + 3 + mk_font_ascent(f.style), f.g.value_unit);
}

// A series' stroke: its width in pixels, and whether it is dashed.
struct Stroke {
    int width = 1;
    bool dashed = false;
    // Whether draw_stroke adds a copy one pixel left (see there).
    bool left_copy() const { return width >= 2 && !dashed; }
};

Stroke stroke_of(int pattern) { return Stroke{pattern % 4 >= 2 ? 1 : 2, pattern % 2 == 1}; }

// Strokes are drawn as thin (zero-width) lines, which the X server draws many
// times faster than wide ones: a series' line is most of a graph's drawing.
// A stroke two pixels wide is the thin line and its copies one pixel left and
// one pixel up, which cover what a line of width 2 covers along either axis.
// A dashed one has only the copy above: a copy along a line would shift its
// dashes into the gaps, and the dashed lines are the rarer, flatter ones.
void draw_stroke(const XGraph& g, std::vector<XPoint>& points, Stroke stroke) {
    auto lines = [&] {
        XDrawLines(g.display, g.window, g.gc, points.data(), static_cast<int>(points.size()), CoordModeOrigin);
    };
    auto shift = [&](int dx, int dy) {
        for (XPoint& p : points) {
            p.x = static_cast<short>(p.x + dx);
            p.y = static_cast<short>(p.y + dy);
        }
    };
    lines();
    if (stroke.width < 2) return;
    if (stroke.left_copy()) {
        shift(-1, 0);
        lines();
        shift(1, 0);
    }
    shift(0, -1);
    lines();
    shift(0, 1);
}

void draw_polyline(const Frame& f, std::vector<XPoint>& points, Stroke stroke) {
    if (points.size() >= 2) {
        draw_stroke(f.g, points, stroke);
    } else if (points.size() == 1) {
        // A reading between two gaps shows as a dot of the line's width.
        XFillRectangle(f.g.display, f.g.window, f.g.gc, points[0].x - 1, points[0].y - 1, 2, 2);
    }
}

// Items at least a pixel apart: a line through their centres, broken at gaps.
void draw_line_points(const Frame& f, const LineValues& line, Stroke stroke) {
    std::vector<XPoint> run;
    bool broken = false;
    for (std::int64_t i = f.i0; i < f.i1; ++i) {
        double v = line.value(i);
        if (std::isnan(v)) {
            draw_polyline(f, run, stroke);
            run.clear();
            broken = true;
            continue;
        }
        run.push_back(XPoint{static_cast<short>(to_short(f.x_of(static_cast<double>(i)))),
                             static_cast<short>(to_short(f.y_of(v)))});
    }
    // A series of one item has no line to draw; a lone item after a gap does.
    if (broken || run.size() >= 2) draw_polyline(f, run, stroke);
}

// More items than pixels: each pixel column shows the lowest to the highest
// value of its items, joined to the column before, so a day of readings
// costs one range query per column.
void draw_line_columns(const Frame& f, const LineValues& line) {
    std::vector<XRectangle> columns;
    double per_pixel = 1.0 / f.item_w;  // items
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
    std::vector<XRectangle> rects = mk_column_rectangles(columns);
    if (!rects.empty())
        XFillRectangles(f.g.display, f.g.window, f.g.gc, rects.data(), static_cast<int>(rects.size()));
}

void set_dashed(const XGraph& g, bool dashed) {
    XGCValues v{};
    v.line_style = dashed ? LineOnOffDash : LineSolid;
    XChangeGC(g.display, g.gc, GCLineStyle, &v);
}

// A stroke's lines in the GC: thin, dashed or solid; draw_stroke gives the width.
Stroke set_stroke(const XGraph& g, int pattern) {
    const Stroke stroke = stroke_of(pattern);
    mk_set_line_width(g.display, g.gc, 0);
    set_dashed(g, stroke.dashed);
    return stroke;
}

void reset_stroke(const XGraph& g) {
    mk_set_line_width(g.display, g.gc, 1);
    set_dashed(g, false);
}

void draw_line_series(const Frame& f, const XGraph::Series& s) {
    LineValues line(s);
    f.fg(s.rgb);
    if (f.item_w < 1.0) {
        draw_line_columns(f, line);
        return;
    }
    const Stroke stroke = set_stroke(f.g, s.pattern);
    draw_line_points(f, line, stroke);
    reset_stroke(f.g);
}

void draw_bar_series(const Frame& f, const XGraph::Series& s) {
    double iw = f.item_w;
    int body_w = std::max(1, static_cast<int>(iw * 0.6));
    int tick = std::max(1, static_cast<int>(iw * 0.35));
    std::int64_t end = std::min(f.i1, static_cast<std::int64_t>(s.bars.size()));
    for (std::int64_t i = std::max<std::int64_t>(f.i0, 0); i < end; ++i) {
        const XGraphBar& b = s.bars[static_cast<std::size_t>(i)];
        int x = f.x_of(static_cast<double>(i));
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

void draw_levels(const Frame& f) {
    for (const XGraph::Level& level : f.g.levels) {
        if (!(level.value >= f.lo && level.value <= f.hi)) continue;
        int y = f.y_of(level.value);
        f.fg(f.axis);
        set_dashed(f.g, true);
        f.line(f.px, y, f.px + f.pw, y);
        set_dashed(f.g, false);
        // Above the line where there is room, else below it.
        int ascent = mk_font_ascent(f.style);
        int ty = y - 4 - ascent >= f.py ? y - 4 : y + 4 + ascent;
        int w = f.text_w(level.label);
        int tx = f.px + f.pw - w - 6;
        f.text(tx, ty, level.label);
        f.labels_drawn.push_back(mk_clip_box(tx - 2, ty - ascent - 2, tx + w + 2, ty + mk_font_descent(f.style) + 2));
    }
}

// The time of a fractional item position, from the times of the first and
// the last item in view that have one (readings a period apart lie on a
// line); false when fewer than one has a time.
struct TimeLine {
    double item_a = 0, item_b = 0;  // items
    double t_a = 0, t_b = 0;        // their seconds
    bool known = false;
    double seconds(double item) const {
        return item_b == item_a ? t_a : t_a + (item - item_a) * (t_b - t_a) / (item_b - item_a);
    }
    double item(double seconds) const {
        return t_b == t_a ? item_a : item_a + (seconds - t_a) * (item_b - item_a) / (t_b - t_a);
    }
};

TimeLine time_line(const Frame& f) {
    TimeLine line;
    if (!f.g.item_seconds || f.i0 >= f.i1) return line;
    constexpr int kLook = 64;  // items looked at from each end for a known time
    for (std::int64_t i = f.i0; i < f.i1 && i < f.i0 + kLook; ++i) {
        double t = f.g.item_seconds(i);
        if (std::isfinite(t)) {
            line.item_a = static_cast<double>(i);
            line.t_a = t;
            line.known = true;
            break;
        }
    }
    if (!line.known) return line;
    line.item_b = line.item_a;
    line.t_b = line.t_a;
    for (std::int64_t i = f.i1 - 1; i > static_cast<std::int64_t>(line.item_a) && i >= f.i1 - kLook; --i) {
        double t = f.g.item_seconds(i);
        if (std::isfinite(t) && t > line.t_a) {
            line.item_b = static_cast<double>(i);
            line.t_b = t;
            break;
        }
    }
    return line;
}

void axis_label(const Frame& f, int x, int base, const std::string& label) {
    f.line(x, base, x, base + 4);
    int w = f.text_w(label);
    // Kept inside the widget at its ends.
    int tx = std::clamp(x - w / 2, f.g.x0 + 2, std::max(f.g.x0 + 2, f.g.x1 - 2 - w));
    f.text(tx, base + 6 + mk_font_ascent(f.style), label);
}

// Round time steps across the view.
void draw_time_axis(const Frame& f, const TimeLine& line, int base) {
    // The view's edges, half an item beyond the first and the last centre.
    double v = f.g.visible_count();
    double from = line.seconds(f.g.view_start - 0.5), to = line.seconds(f.g.view_start + v - 0.5);
    std::vector<TimeTick> ticks = time_ticks(from, to, f.pw, [&](const std::string& s) { return f.text_w(s); });
    if (ticks.empty() && line.t_a == line.t_b) ticks.push_back(TimeTick{line.t_a, time_text(line.t_a, 1, line.t_a)});
    for (const TimeTick& tick : ticks) {
        int x = f.x_of(line.item(tick.seconds));
        if (x < f.px || x > f.px + f.pw) continue;
        axis_label(f, x, base, tick.label);
    }
}

void draw_item_axis(const Frame& f) {
    int base = f.py + f.ph;
    f.fg(f.axis);
    f.line(f.px, base, f.px + f.pw, base);
    TimeLine line = time_line(f);
    if (line.known) {
        draw_time_axis(f, line, base);
        return;
    }
    int stride = XGraph::label_stride(f.pw, f.g.visible_count());
    // Labels of a source's items come from item_label; the vector of labels
    // may outnumber the items (the demo labels stay after the series go).
    std::int64_t labels = f.g.item_label ? f.i1 : static_cast<std::int64_t>(f.g.x_labels.size());
    // Ticks keep the current foreground: the axis colour until the first label
    // switched it to the text colour.
    for (std::int64_t i = f.i0; i < f.i1; i += stride) {
        if (i < 0 || i >= labels) continue;
        int x = f.x_of(static_cast<double>(i));
        std::string label = f.g.item_label ? f.g.item_label(i) : f.g.x_labels[static_cast<std::size_t>(i)];
        axis_label(f, x, base, label);
    }
}

// A value with one decimal and the graph's unit ("193.9 W"); fmt's digits
// without a unit.
std::string value_text(const XGraph& g, double v) {
    if (g.value_unit.empty()) return XGraph::fmt(v);
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", v);
    return std::string(text) + " " + g.value_unit;
}

// The latest value of a series, empty when it ends in a gap or has none.
std::string latest_text(const XGraph& g, const XGraph::Series& s) {
    if (s.kind != 0) return s.bars.empty() ? std::string() : XGraph::fmt(s.bars.back().close);
    LineValues line(s);
    double last = line.value(line.end() - 1);
    return std::isnan(last) ? std::string() : value_text(g, last);
}

constexpr int kSwatch = 18;  // pixels, the sample stroke of a legend entry

// One entry: a mark for the marked series, the stroke in the series' colour
// and pattern, its name cut to fit before its latest value; in the box
// from x to right at baseline y.
void draw_entry(const Frame& f, const XGraph::Series& s, int x, int right, int y) {
    const XGraph& g = f.g;
    int mid = y - mk_half_down(mk_font_ascent(f.style) - mk_font_descent(f.style));
    if (s.marked) {
        // A small arrow left of the stroke.
        f.fg(f.style.text_pixel);
        XPoint arrow[3] = {{static_cast<short>(x), static_cast<short>(mid - 4)},
                           {static_cast<short>(x + 5), static_cast<short>(mid)},
                           {static_cast<short>(x), static_cast<short>(mid + 4)}};
        XFillPolygon(g.display, g.window, g.gc, arrow, 3, Convex, CoordModeOrigin);
    }
    f.fg(s.rgb);
    // kSwatch pixels from x + 8, a copy one pixel left included.
    const Stroke stroke = set_stroke(g, s.pattern);
    const int left = stroke.left_copy() ? 1 : 0;
    std::vector<XPoint> swatch{{static_cast<short>(x + 8 + left), static_cast<short>(mid)},
                               {static_cast<short>(x + 8 + kSwatch - 1), static_cast<short>(mid)}};
    draw_stroke(g, swatch, stroke);
    reset_stroke(g);
    int tx = x + 8 + kSwatch + 6;
    std::string value = latest_text(g, s);
    int value_w = value.empty() ? 0 : f.text_w(" " + value);
    std::string name = xf::fit_text(f.style, s.name, right - tx - value_w);
    const XRectangle clip = mk_clip_box(x, y - f.line_h, right, y + f.line_h);
    f.text(tx, y, value.empty() ? name : name + " " + value, &clip);
}

int entry_width(const Frame& f, const XGraph::Series& s) {
    std::string value = latest_text(f.g, s);
    return 8 + kSwatch + 6 + f.text_w(value.empty() ? s.name : s.name + " " + value);
}

// Several series: a strip right of the plot, an entry a line, as many as fit
// and "+N more" for the rest. A single series: its entry in the band above
// the plot, at its right end, taking nothing from the plot.
void draw_legend(const Frame& f, int strip_x) {
    const XGraph& g = f.g;
    if (g.series.empty()) return;
    int row_h = f.line_h + 3;
    if (g.series.size() == 1) {
        int w = std::min(entry_width(f, g.series[0]), f.pw);
        draw_entry(f, g.series[0], f.px + f.pw - w, f.px + f.pw, g.y0 + 3 + mk_font_ascent(f.style));
        return;
    }
    int rows = std::max(1, (f.ph + 1) / row_h);
    int n = static_cast<int>(g.series.size());
    int shown = n <= rows ? n : rows - 1;
    int right = g.x1 - 6;
    int y = f.py + mk_font_ascent(f.style);
    for (int k = 0; k < shown; ++k, y += row_h) draw_entry(f, g.series[static_cast<std::size_t>(k)], strip_x, right, y);
    if (shown < n) {
        const XRectangle clip = mk_clip_box(strip_x, y - f.line_h, right, y + f.line_h);
        f.text(strip_x + 8, y, "+" + std::to_string(n - shown) + " more", &clip);
    }
}

// The legend strip's width for several series, 0 for one: the widest entry,
// within a quarter of the widget.
int legend_strip_width(const Frame& f) {
    const XGraph& g = f.g;
    if (g.series.size() < 2) return 0;
    int widest = 0;
    for (const XGraph::Series& s : g.series) widest = std::max(widest, entry_width(f, s));
    return std::clamp(widest + 8, 110, std::max(110, (g.x1 - g.x0) / 4));
}

bool overlaps(const XRectangle& a, const XRectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The reading under the pointer: item k of the line whose value there lies
// nearest the pointer's height; false when no line has one.
bool reading_under(const Frame& f, std::int64_t k, double& value, const XGraph::Series*& series) {
    bool found = false;
    int best = 0;
    for (const XGraph::Series& s : f.g.series) {
        if (s.kind != 0) continue;
        double v = LineValues(s).value(k);
        if (std::isnan(v)) continue;
        int d = std::abs(f.y_of(v) - f.g.hover_y);
        if (!found || d < best) {
            found = true;
            best = d;
            value = v;
            series = &s;
        }
    }
    return found;
}

// The readout's text: the item's time (or label) and the reading under the
// pointer; for bars their open, high, low and close.
std::string readout_text(const Frame& f, std::int64_t k, const XGraph::Series*& marked, double& marked_value) {
    const XGraph& g = f.g;
    std::string text;
    double t = g.item_seconds && k >= g.item_first() && k < g.item_end() ? g.item_seconds(k) : NAN;
    if (std::isfinite(t))
        text = clock_text(t);
    else if (g.item_label && k >= g.item_first() && k < g.item_end())
        text = g.item_label(k);
    else if (!g.item_label && k >= 0 && k < static_cast<std::int64_t>(g.x_labels.size()))
        text = g.x_labels[static_cast<std::size_t>(k)];
    marked = nullptr;
    if (reading_under(f, k, marked_value, marked)) {
        text += (text.empty() ? "" : "  ") + value_text(g, marked_value);
        return text;
    }
    for (const XGraph::Series& s : g.series) {
        if (s.kind == 0 || k < 0 || k >= static_cast<std::int64_t>(s.bars.size())) continue;
        const XGraphBar& b = s.bars[static_cast<std::size_t>(k)];
        text += "  O " + XGraph::fmt(b.open) + " H " + XGraph::fmt(b.high) + " L " + XGraph::fmt(b.low) +
                " C " + XGraph::fmt(b.close);
    }
    return text;
}

void draw_crosshair(const Frame& f) {
    const XGraph& g = f.g;
    if (!g.hover || g.hover_x < f.px || g.hover_x > f.px + f.pw || g.hover_y < f.py ||
        g.hover_y > f.py + f.ph)
        return;

    // Solid and thin: the limit's line is the dashed one.
    f.fg(f.grid);
    f.line(g.hover_x, f.py, g.hover_x, f.py + f.ph);
    f.line(f.px, g.hover_y, f.px + f.pw, g.hover_y);

    double k_pos = std::floor((g.hover_x - f.px) / g.item_w() + g.view_start);
    if (!(k_pos >= -1e15 && k_pos < 1e15)) return;
    auto k = static_cast<std::int64_t>(k_pos);
    // The item under the pointer, or its neighbour where that one's point lies
    // outside the plot (a view that starts or ends part-way through an item).
    if (g.item_x(static_cast<double>(k)) < f.px) ++k;
    if (g.item_x(static_cast<double>(k)) > f.px + f.pw) --k;
    const XGraph::Series* series = nullptr;
    double value = 0;
    std::string text = readout_text(f, k, series, value);
    if (series) {
        // The reading itself, in its line's colour.
        f.fg(series->rgb);
        f.clip_to_plot();
        XFillRectangle(g.display, g.window, g.gc, g.item_x(static_cast<double>(k)) - 2, f.y_of(value) - 2, 5, 5);
        f.unclip();
    }
    if (text.empty()) return;

    // The box goes where it covers neither the pointer nor a level's label:
    // right of the pointer or left of it, at the plot's top or bottom.
    int w = f.text_w(text) + 8, h = f.line_h + 4;
    const XRectangle pointer = mk_clip_box(g.hover_x - 8, g.hover_y - 8, g.hover_x + 9, g.hover_y + 9);
    XRectangle box{};
    bool placed = false;
    for (int top : {f.py + 2, f.py + f.ph - h - 2}) {
        for (int left : {g.hover_x + 12, g.hover_x - 12 - w}) {
            left = std::clamp(left, f.px + 2, std::max(f.px + 2, f.px + f.pw - w - 2));
            box = mk_clip_box(left, top, left + w, top + h);
            bool clear = !overlaps(box, pointer);
            for (const XRectangle& label : f.labels_drawn) clear = clear && !overlaps(box, label);
            if (clear) {
                placed = true;
                break;
            }
        }
        if (placed) break;
    }
    f.fg(f.background);
    XFillRectangle(g.display, g.window, g.gc, box.x, box.y, box.width, box.height);
    f.fg(f.axis);
    XDrawRectangle(g.display, g.window, g.gc, box.x, box.y, box.width, box.height);
    f.text(box.x + 4, box.y + 2 + mk_font_ascent(f.style), text);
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

std::vector<double> XGraph::ticks(double lo, double hi, int max_count) {
    std::vector<double> out;
    double step = tick_step(hi - lo);
    // An empty, inverted or non-finite range has no grid.
    if (!(step > 0) || !std::isfinite(step)) return out;
    // Fewer lines for a low plot: the next round step (1, 2, 5 times a power
    // of ten) until they fit.
    max_count = max_count > 0 ? std::clamp(max_count, 2, kMaxTicks) : kMaxTicks;
    while (std::floor(hi / step) - std::ceil(lo / step) + 1 > max_count) {
        const double m = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double q = step / m;
        step = (q < 1.5 ? 2 : q < 3.5 ? 5 : 10) * m;
    }
    double t0 = std::ceil(lo / step) * step;
    for (int k = 0; k < max_count; ++k) {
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

    f.line_h = f.style.font ? mk_font_ascent(f.style) + mk_font_descent(f.style) : 14;
    // Above the plot: the unit, the half of the top value label, a single
    // series' legend entry. Right of it: the legend strip of several.
    top_margin = 4 + f.line_h + f.line_h / 2;
    bottom_margin = std::max(bottom_band, f.line_h + 8) + 6;
    f.py = y0 + top_margin;
    f.ph = (y1 - y0) - top_margin - bottom_margin;
    // Grid lines at least two lines of text apart, so no two labels touch.
    std::vector<double> grid_values = ticks(f.lo, f.hi, f.ph / (2 * f.line_h) + 1);

    int widest = 0;
    for (double t : grid_values) widest = std::max(widest, f.text_w(fmt(t)));
    left_margin = std::max(min_left_margin, widest + 14);
    if ((x1 - x0) / 3 < left_margin) left_margin = std::max((x1 - x0) / 3, min_left_margin);
    int strip = legend_strip_width(f);
    right_margin = strip > 0 ? strip + 14 : 8;

    f.px = x0 + left_margin;
    f.pw = plot_width();
    double v = visible_count();
    f.i0 = std::max(static_cast<std::int64_t>(std::floor(view_start)), item_first());
    f.i1 = std::min(static_cast<std::int64_t>(std::ceil(view_start + v)), item_end());
    f.item_w = item_w();

    draw_grid(f, grid_values);
    // Lines and bars stay inside the plot, whatever the zoom and pan.
    f.clip_to_plot();
    for (const Series& s : series) {
        if (s.kind == 0)
            draw_line_series(f, s);
        else
            draw_bar_series(f, s);
    }
    f.unclip();
    draw_levels(f);
    draw_item_axis(f);
    f.fg(f.axis);
    XDrawRectangle(display, window, gc, f.px, f.py, std::max(f.pw, 0), std::max(f.ph, 0));
    draw_legend(f, f.px + f.pw + 8);
    draw_crosshair(f);

    if (focused) mk_draw_focus_ring(display, window, gc, f.style, x0, y0, x1, y1, true);
    f.fg(f.style.line_pixel);
    if (xf::shell_rounded_flag()) {
        xf::shell_rounded_flag() = false;
    } else {
        XDrawRectangle(display, window, gc, x0, y0, x1 - x0, y1 - y0);
    }
}
