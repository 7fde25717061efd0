#include "mosskit/widgets/graph_frame.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <functional>

#include "mosskit/draw/card.hpp"
#include "mosskit/draw/card_frame.hpp"
#include "mosskit/widgets/column_fill.hpp"
#include "mosskit/widgets/time_axis.hpp"

bool operator==(const XGraphTraceRun& a, const XGraphTraceRun& b) {
    auto same_point = [](const XPoint& p, const XPoint& q) { return p.x == q.x && p.y == q.y; };
    auto same_rect = [](const XRectangle& p, const XRectangle& q) {
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    };
    return a.series == b.series && a.pattern == b.pattern && a.how == b.how &&
           std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(), same_point) &&
           std::equal(a.rects.begin(), a.rects.end(), b.rects.begin(), b.rects.end(), same_rect);
}

namespace xgraph {

namespace {

// One short of the type's lowest, so that a stroke's copy one pixel left or
// up stays in range.
short to_short(int v) { return static_cast<short>(std::clamp(v, -32767, 32767)); }

// Colours are allocated on the style manager's connection and screen.
unsigned long pixel_for(const XGraph& g, Srgb c) {
    Display* d = g.styles ? g.styles->display : g.display;
    int screen = g.styles ? g.styles->screen : g.screen;
    return xf::alloc_color_cached(d, screen, c.r, c.g, c.b);
}

constexpr int kSwatch = 18;  // pixels, the sample stroke of a legend entry

// The latest value of a series, empty when it ends in a gap or has none.
std::string latest_text(const XGraph& g, const XGraph::Series& s) {
    if (s.kind != 0) return s.bars.empty() ? std::string() : XGraph::fmt(s.bars.back().close);
    LineValues line(s);
    double last = line.value(line.end() - 1);
    return std::isnan(last) ? std::string() : value_text(g, last);
}

int entry_width(const Frame& f, std::size_t k) {
    const std::string& name = f.g.series[k].name;
    const std::string& value = f.latest[k];
    return 8 + kSwatch + 6 + f.text_w(value.empty() ? name : name + " " + value);
}

// The legend strip's width for several series, 0 for one: the widest entry,
// within a quarter of the widget.
int legend_strip_width(const Frame& f) {
    const XGraph& g = f.g;
    if (g.series.size() < 2) return 0;
    int widest = 0;
    for (std::size_t k = 0; k < g.series.size(); ++k) widest = std::max(widest, entry_width(f, k));
    return std::clamp(widest + 8, 110, std::max(110, (g.x1 - g.x0) / 4));
}

// Items at least a pixel apart: lines through their centres, broken at gaps.
// values is the caller's room for the series' values in view, kept between
// series so that a frame of many lines allocates it once.
void point_runs(const Frame& f, const LineValues& line, XGraphTraceRun proto, std::vector<double>& values,
                std::vector<XGraphTraceRun>& out) {
    line.values(f.i0, f.i1, values);
    std::vector<XPoint> run;
    auto add = [&] {
        if (run.empty()) return;
        XGraphTraceRun r = proto;
        // A reading between two gaps shows as a dot of the line's width.
        r.how = run.size() == 1 ? 1 : 0;
        r.points = std::move(run);
        out.push_back(std::move(r));
        run.clear();
    };
    bool broken = false;
    for (std::int64_t i = f.i0; i < f.i1; ++i) {
        double v = values[static_cast<std::size_t>(i - f.i0)];
        if (std::isnan(v)) {
            add();
            broken = true;
            continue;
        }
        if (run.empty()) run.reserve(static_cast<std::size_t>(f.i1 - i));
        run.push_back(XPoint{to_short(f.x_of(static_cast<double>(i))), to_short(f.y_of(v))});
    }
    // A series of one item has no line to draw; a lone item after a gap does.
    if (broken || run.size() >= 2) add();
}

// More items than pixels: each pixel column shows the lowest to the highest
// value of its items, joined to the column before, so a day of readings
// costs one range query per column.
std::vector<XRectangle> column_rects(const Frame& f, const LineValues& line) {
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
        columns.push_back(XRectangle{to_short(f.px + x), to_short(drawn_top), 1,
                                     static_cast<unsigned short>(std::clamp(drawn_bottom - drawn_top + 2, 1, 65535))});
        prev_top = top;
        prev_bottom = bottom;
        joined = true;
    }
    return mk_column_rectangles(columns);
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

XGraphAxisLabel axis_label(const Frame& f, int x, std::string text) {
    int w = f.text_w(text);
    // Kept inside the widget at its ends.
    int tx = std::clamp(x - w / 2, f.g.x0 + 2, std::max(f.g.x0 + 2, f.g.x1 - 2 - w));
    return XGraphAxisLabel{x, tx, std::move(text), w};
}

// Round time steps across the view.
std::vector<XGraphAxisLabel> time_labels(const Frame& f, const TimeLine& line) {
    // The view's edges, half an item beyond the first and the last centre.
    double v = f.g.visible_count();
    double from = line.seconds(f.g.view_start - 0.5), to = line.seconds(f.g.view_start + v - 0.5);
    std::vector<TimeTick> ticks = time_ticks(from, to, f.pw, [&](const std::string& s) { return f.text_w(s); });
    if (ticks.empty() && line.t_a == line.t_b) ticks.push_back(TimeTick{line.t_a, time_text(line.t_a, 1, line.t_a)});
    std::vector<XGraphAxisLabel> labels;
    for (const TimeTick& tick : ticks) {
        int x = f.x_of(line.item(tick.seconds));
        if (x < f.px || x > f.px + f.pw) continue;
        labels.push_back(axis_label(f, x, tick.label));
    }
    return labels;
}

std::uint64_t mix_text(std::uint64_t h, const std::string& s) {
    return xf::mix_underlay(h, std::hash<std::string>{}(s));
}

}  // namespace

void LineValues::values(std::int64_t from, std::int64_t to, std::vector<double>& out) const {
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0));
    if (s_.source) {
        out.resize(count);  // the source writes every item, gaps included
        if (count > 0) s_.source->values(from, to, out.data());
        return;
    }
    out.assign(count, NAN);
    const auto n = static_cast<std::int64_t>(s_.values.size());
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::min(to, n); ++i)
        out[static_cast<std::size_t>(i - from)] = s_.values[static_cast<std::size_t>(i)];
}

bool LineValues::range(std::int64_t from, std::int64_t to, double& lo, double& hi) const {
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

Stroke stroke_of(int pattern) { return Stroke{pattern % 4 >= 2 ? 1 : 2, pattern % 2 == 1}; }

void Frame::fg(Srgb c) const { fg(pixel_for(g, c)); }

std::string value_text(const XGraph& g, double v) {
    if (g.value_unit.empty()) return XGraph::fmt(v);
    // One decimal, as printf's "%.1f" writes it; every series' latest value
    // is written at every frame, where printf would cost most of the legend.
    char text[400];  // the widest double in fixed notation, and more
    const auto [end, error] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
    return std::string(text, error == std::errc() ? end : text) + " " + g.value_unit;
}

Frame lay_out(XGraph& g) {
    g.follow();
    Frame f{g, mk_widget_style(g.styles, g.style_name)};
    f.background = pixel_for(g, g.background_rgb);
    f.grid = pixel_for(g, g.grid_rgb);
    f.axis = pixel_for(g, g.axis_rgb);
    g.value_range(f.lo, f.hi);
    f.r = f.hi - f.lo;

    f.line_h = f.style.font ? mk_font_ascent(f.style) + mk_font_descent(f.style) : 14;
    // Above the plot: the unit, the half of the top value label, a single
    // series' legend entry. Right of it: the legend strip of several.
    g.top_margin = 4 + f.line_h + f.line_h / 2;
    g.bottom_margin = std::max(g.bottom_band, f.line_h + 8) + 6;
    f.py = g.y0 + g.top_margin;
    f.ph = (g.y1 - g.y0) - g.top_margin - g.bottom_margin;
    // Grid lines at least two lines of text apart, so no two labels touch.
    f.grid_values = XGraph::ticks(f.lo, f.hi, f.ph / (2 * f.line_h) + 1);

    int widest = 0;
    for (double t : f.grid_values) widest = std::max(widest, f.text_w(XGraph::fmt(t)));
    g.left_margin = std::max(g.min_left_margin, widest + 14);
    if ((g.x1 - g.x0) / 3 < g.left_margin) g.left_margin = std::max((g.x1 - g.x0) / 3, g.min_left_margin);
    // Written once a frame: the strip's width and the entries both need them.
    f.latest.reserve(g.series.size());
    for (const XGraph::Series& s : g.series) f.latest.push_back(latest_text(g, s));
    f.legend_strip = legend_strip_width(f);
    g.right_margin = f.legend_strip > 0 ? f.legend_strip + 14 : 8;

    f.px = g.x0 + g.left_margin;
    f.pw = g.plot_width();
    double v = g.visible_count();
    f.i0 = std::max(static_cast<std::int64_t>(std::floor(g.view_start)), g.item_first());
    f.i1 = std::min(static_cast<std::int64_t>(std::ceil(g.view_start + v)), g.item_end());
    f.item_w = g.item_w();
    return f;
}

std::uint64_t look_of(const Frame& f) {
    const XGraph& g = f.g;
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (long v : {long(g.x0), long(g.y0), long(g.x1), long(g.y1), long(g.visible), long(g.focused), long(g.hover),
                   long(f.px), long(f.py), long(f.pw), long(f.ph), long(f.line_h), long(f.legend_strip),
                   long(f.background), long(f.grid), long(f.axis), long(f.style.text_pixel),
                   long(f.style.line_pixel), long(f.style.radius), long(f.style.font ? f.style.font->fid : 0)})
        h = xf::mix_underlay(h, static_cast<std::uint64_t>(v));
    for (double t : f.grid_values) h = xf::mix_underlay(h, std::bit_cast<std::uint64_t>(t));
    h = xf::mix_underlay(xf::mix_underlay(h, std::bit_cast<std::uint64_t>(f.lo)), std::bit_cast<std::uint64_t>(f.hi));
    h = mix_text(h, g.value_unit);
    for (const XGraph::Level& level : g.levels)
        h = mix_text(xf::mix_underlay(h, std::bit_cast<std::uint64_t>(level.value)), level.label);
    for (const XGraph::Series& s : g.series)
        for (long v : {long(s.kind), long(s.rgb.r), long(s.rgb.g), long(s.rgb.b), long(s.pattern), long(s.marked)})
            h = xf::mix_underlay(h, static_cast<std::uint64_t>(v));
    return h ? h : 1;
}

std::vector<XGraphTraceRun> trace_of(const Frame& f) {
    std::vector<XGraphTraceRun> runs;
    std::vector<double> values;
    for (std::size_t k = 0; k < f.g.series.size(); ++k) {
        const XGraph::Series& s = f.g.series[k];
        if (s.kind != 0) continue;
        LineValues line(s);
        XGraphTraceRun proto;
        proto.series = static_cast<int>(k);
        proto.pattern = s.pattern;
        if (f.item_w >= 1.0) {
            point_runs(f, line, proto, values, runs);
            continue;
        }
        proto.how = 2;
        proto.rects = column_rects(f, line);
        if (!proto.rects.empty()) runs.push_back(std::move(proto));
    }
    return runs;
}

std::vector<XGraphAxisLabel> axis_labels(const Frame& f) {
    TimeLine line = time_line(f);
    if (line.known) return time_labels(f, line);
    std::vector<XGraphAxisLabel> labels;
    const XGraph& g = f.g;
    int stride = XGraph::label_stride(f.pw, g.visible_count());
    // Labels of a source's items come from item_label; the vector of labels
    // may outnumber the items (the demo labels stay after the series go).
    std::int64_t count = g.item_label ? f.i1 : static_cast<std::int64_t>(g.x_labels.size());
    for (std::int64_t i = f.i0; i < f.i1; i += stride) {
        if (i < 0 || i >= count) continue;
        labels.push_back(axis_label(f, f.x_of(static_cast<double>(i)),
                                    g.item_label ? g.item_label(i) : g.x_labels[static_cast<std::size_t>(i)]));
    }
    return labels;
}

XRectangle axis_label_box(const Frame& f, const XGraphAxisLabel& label) {
    // The tick from the axis down, the text below it, with a pixel or two of
    // its glyphs' overhang either side; inside the widget.
    const int base = f.py + f.ph;
    const int x0 = std::min(label.tick_x, label.text_x) - 2;
    const int x1 = std::max(label.tick_x + 1, label.text_x + label.text_w) + 2;
    return mk_clip_box(std::max(x0, f.g.x0), base, std::min(x1, f.g.x1), std::min(base + 8 + f.line_h, f.g.y1));
}

std::vector<XGraphEntry> legend_entries(const Frame& f) {
    const XGraph& g = f.g;
    std::vector<XGraphEntry> entries;
    auto entry = [&](int k, int x, int right, int y) {
        const XGraph::Series& s = g.series[static_cast<std::size_t>(k)];
        int tx = x + 8 + kSwatch + 6;
        const std::string& value = f.latest[static_cast<std::size_t>(k)];
        int value_w = value.empty() ? 0 : f.text_w(" " + value);
        std::string name = xf::fit_text(f.style, s.name, right - tx - value_w);
        entries.push_back(XGraphEntry{k, x, right, y, value.empty() ? name : name + " " + value});
    };
    if (g.series.empty()) return entries;
    if (g.series.size() == 1) {
        int w = std::min(entry_width(f, 0), f.pw);
        entry(0, f.px + f.pw - w, f.px + f.pw, g.y0 + 3 + mk_font_ascent(f.style));
        return entries;
    }
    // Several: a strip right of the plot, an entry a line, as many as fit
    // and "+N more" for the rest.
    int row_h = f.line_h + 3;
    int rows = std::max(1, (f.ph + 1) / row_h);
    int n = static_cast<int>(g.series.size());
    int shown = n <= rows ? n : rows - 1;
    int strip_x = f.px + f.pw + 8, right = g.x1 - 6;
    int y = f.py + mk_font_ascent(f.style);
    for (int k = 0; k < shown; ++k, y += row_h) entry(k, strip_x, right, y);
    if (shown < n) entries.push_back(XGraphEntry{-1, strip_x, right, y, "+" + std::to_string(n - shown) + " more"});
    return entries;
}

XRectangle entry_box(const Frame& f, const XGraphEntry& e) {
    return mk_clip_box(e.x, e.y - f.line_h, e.right, e.y + f.line_h);
}

}  // namespace xgraph
