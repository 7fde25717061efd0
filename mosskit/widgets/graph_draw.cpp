#include "mosskit/widgets/graph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mosskit/draw/rounded.hpp"
#include "mosskit/widgets/graph_frame.hpp"
#include "mosskit/widgets/graph_update.hpp"
#include "mosskit/widgets/time_axis.hpp"

namespace {

using xgraph::Frame;
using xgraph::LineValues;
using xgraph::Stroke;

// More grid lines than any sound range can produce (about ten); the cap keeps a
// range too narrow for double precision from looping for ever.
constexpr int kMaxTicks = 64;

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

void draw_run(const Frame& f, XGraphTraceRun& run, Stroke stroke) {
    switch (run.how) {
    case 0: draw_stroke(f.g, run.points, stroke); break;
    case 1: XFillRectangle(f.g.display, f.g.window, f.g.gc, run.points[0].x - 1, run.points[0].y - 1, 2, 2); break;
    default:
        XFillRectangles(f.g.display, f.g.window, f.g.gc, run.rects.data(), static_cast<int>(run.rects.size()));
    }
}

void set_dashed(const XGraph& g, bool dashed) {
    XGCValues v{};
    v.line_style = dashed ? LineOnOffDash : LineSolid;
    XChangeGC(g.display, g.gc, GCLineStyle, &v);
}

// A stroke's lines in the GC: thin, dashed or solid; draw_stroke gives the width.
Stroke set_stroke(const XGraph& g, int pattern) {
    const Stroke stroke = xgraph::stroke_of(pattern);
    mk_set_line_width(g.display, g.gc, 0);
    set_dashed(g, stroke.dashed);
    return stroke;
}

void reset_stroke(const XGraph& g) {
    mk_set_line_width(g.display, g.gc, 1);
    set_dashed(g, false);
}

// A line series' runs, from *next on (the trace holds them in series order).
void draw_line_series(const Frame& f, const XGraph::Series& s, int k, std::vector<XGraphTraceRun>& trace,
                      std::size_t& next) {
    f.fg(s.rgb);
    // The columns of a line with more items than pixels are filled, not stroked.
    const bool stroked = f.item_w >= 1.0;
    const Stroke stroke = stroked ? set_stroke(f.g, s.pattern) : Stroke{};
    for (; next < trace.size() && trace[next].series == k; ++next) draw_run(f, trace[next], stroke);
    if (stroked) reset_stroke(f.g);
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

void draw_item_axis(const Frame& f, const std::vector<XGraphAxisLabel>& labels) {
    int base = f.py + f.ph;
    f.fg(f.axis);
    f.line(f.px, base, f.px + f.pw, base);
    // A tick is in the axis colour until a label has been written, then in
    // the text colour. Set for each tick: a partial frame writes only the
    // labels it reaches, and must not leave a later tick in another colour.
    bool written = false;
    for (const XGraphAxisLabel& label : labels) {
        f.fg(written ? f.style.text_pixel : f.axis);
        f.line(label.tick_x, base, label.tick_x, base + 4);
        f.text(label.text_x, base + 6 + mk_font_ascent(f.style), label.text);
        written = written || (f.style.font && !label.text.empty());
    }
}

constexpr int kSwatch = 18;  // pixels, the sample stroke of a legend entry

// One entry: a mark for the marked series, the stroke in the series' colour
// and pattern, its text (the name cut to fit before the latest value).
void draw_entry(const Frame& f, const XGraphEntry& e) {
    const XGraph& g = f.g;
    const XRectangle clip = xgraph::entry_box(f, e);
    if (e.series < 0) {
        f.text(e.x + 8, e.y, e.text, &clip);
        return;
    }
    const XGraph::Series& s = g.series[static_cast<std::size_t>(e.series)];
    int mid = e.y - mk_half_down(mk_font_ascent(f.style) - mk_font_descent(f.style));
    if (s.marked) {
        // A small arrow left of the stroke.
        f.fg(f.style.text_pixel);
        XPoint arrow[3] = {{static_cast<short>(e.x), static_cast<short>(mid - 4)},
                           {static_cast<short>(e.x + 5), static_cast<short>(mid)},
                           {static_cast<short>(e.x), static_cast<short>(mid + 4)}};
        XFillPolygon(g.display, g.window, g.gc, arrow, 3, Convex, CoordModeOrigin);
    }
    f.fg(s.rgb);
    // kSwatch pixels from x + 8, a copy one pixel left included.
    const Stroke stroke = set_stroke(g, s.pattern);
    const int left = stroke.left_copy() ? 1 : 0;
    std::vector<XPoint> swatch{{static_cast<short>(e.x + 8 + left), static_cast<short>(mid)},
                               {static_cast<short>(e.x + 8 + kSwatch - 1), static_cast<short>(mid)}};
    draw_stroke(g, swatch, stroke);
    reset_stroke(g);
    f.text(e.x + 8 + kSwatch + 6, e.y, e.text, &clip);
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
        text += (text.empty() ? "" : "  ") + xgraph::value_text(g, marked_value);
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

namespace {

// The graph's frame drawn as laid out, with the parts it shows; they are kept
// as what it showed.
void draw_laid_out(XGraph& g, Frame f, XGraph::Shown parts) {
    f.fg(f.background);
    xf::draw_shell(g.display, g.window, g.gc, f.style, g.background_rgb, true, 1.0, g.x0, g.y0, g.x1, g.y1, true);

    draw_grid(f, f.grid_values);
    // Lines and bars stay inside the plot, whatever the zoom and pan; the
    // plot's frame is drawn over them below.
    f.clip_inside_plot_frame();
    std::size_t next = 0;
    for (std::size_t k = 0; k < g.series.size(); ++k) {
        if (g.series[k].kind == 0)
            draw_line_series(f, g.series[k], static_cast<int>(k), parts.trace, next);
        else
            draw_bar_series(f, g.series[k]);
    }
    f.unclip();
    draw_levels(f);
    draw_item_axis(f, parts.axis);
    f.fg(f.axis);
    XDrawRectangle(g.display, g.window, g.gc, f.px, f.py, std::max(f.pw, 0), std::max(f.ph, 0));
    for (const XGraphEntry& e : parts.legend) draw_entry(f, e);
    draw_crosshair(f);

    if (g.focused) mk_draw_focus_ring(g.display, g.window, g.gc, f.style, g.x0, g.y0, g.x1, g.y1, true);
    f.fg(f.style.line_pixel);
    if (xf::shell_rounded_flag()) {
        xf::shell_rounded_flag() = false;
    } else {
        XDrawRectangle(g.display, g.window, g.gc, g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0);
    }
    g.shown = std::move(parts);
}

}  // namespace

void XGraph::draw() {
    shown = Shown{};
    if (!visible) return;
    const Frame f = xgraph::lay_out(*this);
    draw_laid_out(*this, f,
                  Shown{xgraph::look_of(f), xgraph::trace_of(f), xgraph::axis_labels(f), xgraph::legend_entries(f)});
}

void XGraph::draw(XGraphUpdate& plan) {
    if (!plan.frame) {
        draw();
        return;
    }
    draw_laid_out(*this, *plan.frame, std::move(plan.next));
    plan.frame.reset();
}
