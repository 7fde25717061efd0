#include "mosskit/widgets/graph_update.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/widgets/graph_frame.hpp"

namespace {

using xgraph::Frame;

constexpr int kStrip = 16;  // pixels, the columns of the plot drawn again apart

// The runs of each series, which the trace holds one series after the other.
std::vector<std::span<const XGraphTraceRun>> runs_by_series(const std::vector<XGraphTraceRun>& trace,
                                                            std::size_t series) {
    std::vector<std::span<const XGraphTraceRun>> by(series);
    for (std::size_t k = 0; k < trace.size();) {
        std::size_t end = k;
        while (end < trace.size() && trace[end].series == trace[k].series) ++end;
        const auto s = static_cast<std::size_t>(trace[k].series);
        if (s < series) by[s] = std::span<const XGraphTraceRun>(trace.data() + k, end - k);
        k = end;
    }
    return by;
}

// Where the lines changed: each strip of the plot from the top to the bottom
// of what the lines that changed cover there, then and now (pixels of a
// segment lie within its ends' box, widened by the stroke's copies one pixel
// left and up, and a pixel more all round). A line that moved anywhere counts as moved everywhere: its
// dashes run on from segment to segment.
void trace_changes(const Frame& f, const std::vector<XGraphTraceRun>& before, const std::vector<XGraphTraceRun>& now,
                   std::vector<XRectangle>& redraw) {
    const XRectangle plot = f.plot_clip();
    const int strips = (plot.width + kStrip - 1) / kStrip;
    if (strips <= 0) return;
    const int plot_x1 = plot.x + plot.width, plot_y1 = plot.y + plot.height;
    std::vector<int> top(static_cast<std::size_t>(strips), plot_y1), bottom(top.size(), plot.y);
    auto cover = [&](int x0, int y0, int x1, int y1) {  // x1, y1 past the edge
        x0 = std::max(x0, static_cast<int>(plot.x));
        x1 = std::min(x1, plot_x1);
        if (x0 >= x1 || y1 <= plot.y || y0 >= plot_y1) return;
        for (int s = (x0 - plot.x) / kStrip; s <= (x1 - 1 - plot.x) / kStrip; ++s) {
            top[static_cast<std::size_t>(s)] = std::min(top[static_cast<std::size_t>(s)], std::max(y0, static_cast<int>(plot.y)));
            bottom[static_cast<std::size_t>(s)] = std::max(bottom[static_cast<std::size_t>(s)], std::min(y1, plot_y1));
        }
    };
    auto cover_run = [&](const XGraphTraceRun& r) {
        const xgraph::Stroke stroke = xgraph::stroke_of(r.pattern);
        const int left = stroke.left_copy() ? 1 : 0, up = stroke.width >= 2 ? 1 : 0;
        if (r.how == 0) {
            for (std::size_t k = 0; k + 1 < r.points.size(); ++k) {
                const XPoint a = r.points[k], b = r.points[k + 1];
                cover(std::min(a.x, b.x) - left - 1, std::min(a.y, b.y) - up - 1, std::max(a.x, b.x) + 2,
                      std::max(a.y, b.y) + 2);
            }
        } else if (r.how == 1) {
            cover(r.points[0].x - 2, r.points[0].y - 2, r.points[0].x + 2, r.points[0].y + 2);
        } else {
            for (const XRectangle& rect : r.rects) cover(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        }
    };
    const std::size_t series = f.g.series.size();
    const auto was = runs_by_series(before, series), is = runs_by_series(now, series);
    for (std::size_t k = 0; k < series; ++k) {
        if (std::equal(was[k].begin(), was[k].end(), is[k].begin(), is[k].end())) continue;
        for (const XGraphTraceRun& r : was[k]) cover_run(r);
        for (const XGraphTraceRun& r : is[k]) cover_run(r);
    }
    for (int s = 0; s < strips; ++s) {
        const int x0 = plot.x + s * kStrip, y0 = top[static_cast<std::size_t>(s)];
        const int y1 = bottom[static_cast<std::size_t>(s)];
        if (y0 < y1) redraw.push_back(mk_clip_box(x0, y0, std::min(x0 + kStrip, plot_x1), y1));
    }
}

// Both boxes of every entry that changed, or came or went.
template <class Item, class BoxOf>
void changed_items(const std::vector<Item>& before, const std::vector<Item>& now, BoxOf box_of,
                   std::vector<XRectangle>& redraw) {
    for (std::size_t k = 0; k < std::max(before.size(), now.size()); ++k) {
        if (k < before.size() && k < now.size() && before[k] == now[k]) continue;
        if (k < before.size()) redraw.push_back(box_of(before[k]));
        if (k < now.size()) redraw.push_back(box_of(now[k]));
    }
}

// Neighbours from left to right merged into one where that costs few
// pixels more: every rectangle costs a frame more requests (each text and
// card part over it is drawn apart) than a few thousand pixels more of it.
void merge_along(std::vector<XRectangle>& rects) {
    constexpr long kRectCost = 4096;  // pixels
    auto area = [](const XRectangle& r) { return long(r.width) * r.height; };
    std::sort(rects.begin(), rects.end(), [](const XRectangle& a, const XRectangle& b) { return a.x < b.x; });
    std::vector<XRectangle> merged;
    for (const XRectangle& r : rects) {
        if (!merged.empty()) {
            const XRectangle both = xf::bounding(merged.back(), r);
            if (area(both) <= area(merged.back()) + area(r) + kRectCost) {
                merged.back() = both;
                continue;
            }
        }
        merged.push_back(r);
    }
    rects = std::move(merged);
}

}  // namespace

bool mk_graph_update(XGraph& g, XGraphUpdate& plan) {
    plan.redraw.clear();
    plan.frame.reset();
    // The crosshair's readout follows the readings under it.
    if (!g.visible || g.shown.look == 0 || g.hover || g.dragging) return false;
    for (const XGraph::Series& s : g.series)
        if (s.kind != 0) return false;
    const Frame f = xgraph::lay_out(g);
    XGraph::Shown next{xgraph::look_of(f), {}, {}, {}};
    if (next.look != g.shown.look) return false;
    next.trace = xgraph::trace_of(f);
    next.axis = xgraph::axis_labels(f);
    next.legend = xgraph::legend_entries(f);
    // The plot, the item axis' band and the legend, each merged along itself.
    std::vector<XRectangle> trace, axis, legend;
    trace_changes(f, g.shown.trace, next.trace, trace);
    changed_items(g.shown.axis, next.axis,
                  [&](const XGraphAxisLabel& label) { return xgraph::axis_label_box(f, label); }, axis);
    changed_items(g.shown.legend, next.legend, [&](const XGraphEntry& e) { return xgraph::entry_box(f, e); }, legend);
    for (std::vector<XRectangle>* part : {&trace, &axis, &legend}) {
        merge_along(*part);
        plan.redraw.insert(plan.redraw.end(), part->begin(), part->end());
    }
    plan.frame.emplace(f);
    plan.next = std::move(next);
    return true;
}
