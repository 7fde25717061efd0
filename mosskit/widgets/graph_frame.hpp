// One frame of a graph as its draw lays it out: the plot's place and range,
// the traces of its lines, its item axis' labels and its legend's entries.
// Drawing and the plan of a frame that draws only what moved share it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mosskit/draw/caches.hpp"
#include "mosskit/widgets/graph.hpp"

namespace xgraph {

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
    // Items from..to-1, NaN outside the series, into out (resized to fit).
    void values(std::int64_t from, std::int64_t to, std::vector<double>& out) const;
    bool range(std::int64_t from, std::int64_t to, double& lo, double& hi) const;

private:
    const XGraph::Series& s_;
};

// A series' stroke: its width in pixels, and whether it is dashed.
struct Stroke {
    int width = 1;
    bool dashed = false;
    // Whether the stroke has a copy one pixel left (see draw_stroke).
    bool left_copy() const { return width >= 2 && !dashed; }
};

Stroke stroke_of(int pattern);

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
    std::vector<double> grid_values{};
    int legend_strip = 0;  // pixels, the strip right of the plot for several series' entries
    std::vector<std::string> latest{};  // each series' latest value as its legend entry shows it, "" for none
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
    void fg(Srgb c) const;
    void line(int xa, int ya, int xb, int yb) const { XDrawLine(g.display, g.window, g.gc, xa, ya, xb, yb); }
    // The plot, its frame included: what lines and bars may touch.
    XRectangle plot_clip() const { return mk_clip_box(px, py, px + std::max(pw, 0) + 1, py + std::max(ph, 0) + 1); }
    // What follows is drawn only inside the plot, until unclip().
    void clip_to_plot() const {
        const XRectangle plot = plot_clip();
        mk_clip_gc(g.display, g.gc, &plot);
    }
    // The same for what the frame is drawn over next: only inside it. A
    // partial frame's rows below the plot (the item axis) then add no
    // rectangle to the clip, and the server draws thin lines clipped to
    // one rectangle the quick way.
    void clip_inside_plot_frame() const {
        const XRectangle inside = mk_clip_box(px + 1, py + 1, px + std::max(pw, 1), py + std::max(ph, 1));
        mk_clip_gc(g.display, g.gc, &inside);
    }
    void unclip() const { mk_clip_gc(g.display, g.gc, nullptr); }
};

// The graph's frame as it stands, following the newest items when live; the
// margins it chooses are kept in g, as draw keeps them.
Frame lay_out(XGraph& g);

// What the frame's pixels depend on besides the traces, the item axis and
// the legend (never 0).
std::uint64_t look_of(const Frame& f);

// The lines of the line series, in drawing order.
std::vector<XGraphTraceRun> trace_of(const Frame& f);

// The item axis' labels, left to right.
std::vector<XGraphAxisLabel> axis_labels(const Frame& f);
// The pixels a label and its tick may touch.
XRectangle axis_label_box(const Frame& f, const XGraphAxisLabel& label);

// The legend's entries, top to bottom.
std::vector<XGraphEntry> legend_entries(const Frame& f);
// The pixels an entry may touch.
XRectangle entry_box(const Frame& f, const XGraphEntry& e);

// A value with one decimal and the graph's unit ("193.9 W"); fmt's digits
// without a unit.
std::string value_text(const XGraph& g, double v);

}  // namespace xgraph
