#include "mosskit/widgets/graph_update.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/widgets/graph_frame.hpp"

namespace {

using xgraph::Frame;

constexpr int kStrip = 16;  // pixels, the columns of the plot compared apart

// A part of a line: a segment of a polyline, or a filled rectangle. Its
// pixels depend only on what it is and lie inside box.
struct Piece {
    int series = 0, pattern = 0, how = 0;
    XPoint a{}, b{};           // a segment's ends; a rectangle's corners
    bool first = false, last = false;  // the run's first or last segment (a display may leave its end out)
    bool forced = false;       // of a dashed line that changed anywhere: its dashes may all have moved
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box, x1 and y1 past the edge
    bool same(const Piece& o) const {
        return series == o.series && pattern == o.pattern && how == o.how && a.x == o.a.x && a.y == o.a.y &&
               b.x == o.b.x && b.y == o.b.y && first == o.first && last == o.last;
    }
};

// The pieces of the runs, boxes a pixel wider all round than the stroke
// covers (its copies one pixel left and up included).
std::vector<Piece> pieces_of(const std::vector<XGraphTraceRun>& runs, const std::vector<int>& forced_series) {
    std::vector<Piece> out;
    std::size_t count = 0;
    for (const XGraphTraceRun& r : runs) count += r.how == 2 ? r.rects.size() : r.points.size();
    out.reserve(count);
    for (const XGraphTraceRun& r : runs) {
        const xgraph::Stroke stroke = xgraph::stroke_of(r.pattern);
        const bool forced = std::find(forced_series.begin(), forced_series.end(), r.series) != forced_series.end();
        Piece p{r.series, r.pattern, r.how};
        p.forced = forced;
        if (r.how == 0) {
            const int left = stroke.left_copy() ? 1 : 0, up = stroke.width >= 2 ? 1 : 0;
            for (std::size_t k = 0; k + 1 < r.points.size(); ++k) {
                p.a = r.points[k];
                p.b = r.points[k + 1];
                p.first = k == 0;
                p.last = k + 2 == r.points.size();
                p.x0 = std::min(p.a.x, p.b.x) - left - 1;
                p.x1 = std::max(p.a.x, p.b.x) + 2;
                p.y0 = std::min(p.a.y, p.b.y) - up - 1;
                p.y1 = std::max(p.a.y, p.b.y) + 2;
                out.push_back(p);
            }
        } else if (r.how == 1) {
            p.a = r.points[0];
            p.x0 = p.a.x - 2;
            p.x1 = p.a.x + 2;
            p.y0 = p.a.y - 2;
            p.y1 = p.a.y + 2;
            out.push_back(p);
        } else {
            for (const XRectangle& rect : r.rects) {
                p.a = XPoint{rect.x, rect.y};
                p.b = XPoint{static_cast<short>(rect.x + rect.width), static_cast<short>(rect.y + rect.height)};
                p.x0 = p.a.x;
                p.y0 = p.a.y;
                p.x1 = p.b.x;
                p.y1 = p.b.y;
                out.push_back(p);
            }
        }
    }
    return out;
}

// The dashed lines that changed: their dashes run on from segment to
// segment, so a change anywhere may move them all.
std::vector<int> moved_dashes(const XGraph& g, const std::vector<XGraphTraceRun>& before,
                              const std::vector<XGraphTraceRun>& now) {
    std::vector<int> moved;
    auto runs_of = [](const std::vector<XGraphTraceRun>& runs, int k) {
        std::vector<XGraphTraceRun> out;
        for (const XGraphTraceRun& r : runs)
            if (r.series == k) out.push_back(r);
        return out;
    };
    for (std::size_t k = 0; k < g.series.size(); ++k) {
        const int series = static_cast<int>(k);
        if (xgraph::stroke_of(g.series[k].pattern).dashed && runs_of(before, series) != runs_of(now, series))
            moved.push_back(series);
    }
    return moved;
}

// The pieces that reach into each strip of the plot, in drawing order:
// those of strip s are index[start[s]] to index[start[s + 1] - 1].
struct StripLists {
    std::vector<int> start, index;
    std::span<const int> of(int s) const {
        return {index.data() + start[static_cast<std::size_t>(s)],
                static_cast<std::size_t>(start[static_cast<std::size_t>(s) + 1] - start[static_cast<std::size_t>(s)])};
    }
};

StripLists by_strip(const std::vector<Piece>& pieces, const XRectangle& plot, int strips) {
    // The strips a piece's box reaches inside the plot; false: none.
    auto reach = [&](const Piece& p, int& first, int& last) {
        const int from = std::max(p.x0, static_cast<int>(plot.x)), to = std::min(p.x1, plot.x + plot.width);
        if (from >= to || p.y1 <= plot.y || p.y0 >= plot.y + plot.height) return false;
        first = (from - plot.x) / kStrip;
        last = (to - 1 - plot.x) / kStrip;
        return true;
    };
    StripLists lists;
    lists.start.assign(static_cast<std::size_t>(strips) + 1, 0);
    int first = 0, last = 0;
    for (const Piece& p : pieces)
        if (reach(p, first, last))
            for (int s = first; s <= last; ++s) ++lists.start[static_cast<std::size_t>(s) + 1];
    for (std::size_t s = 1; s < lists.start.size(); ++s) lists.start[s] += lists.start[s - 1];
    lists.index.resize(static_cast<std::size_t>(lists.start.back()));
    std::vector<int> next(lists.start.begin(), lists.start.end() - 1);
    for (std::size_t k = 0; k < pieces.size(); ++k)
        if (reach(pieces[k], first, last))
            for (int s = first; s <= last; ++s) lists.index[static_cast<std::size_t>(next[static_cast<std::size_t>(s)]++)] = static_cast<int>(k);
    return lists;
}

// Where the lines changed: the plot in strips, each drawn again from the
// top to the bottom of what its pieces cover then and now, unless it holds
// the same pieces both times; neighbours of the same rows as one rectangle.
void trace_changes(const Frame& f, const std::vector<XGraphTraceRun>& before, const std::vector<XGraphTraceRun>& now,
                   std::vector<XRectangle>& redraw) {
    const XRectangle plot = f.plot_clip();
    const int strips = (plot.width + kStrip - 1) / kStrip;
    if (strips <= 0) return;
    const std::vector<int> forced = moved_dashes(f.g, before, now);
    const std::vector<Piece> was = pieces_of(before, forced), is = pieces_of(now, forced);
    const StripLists then = by_strip(was, plot, strips), after = by_strip(is, plot, strips);
    int open_x = 0, open_y0 = 0, open_y1 = 0, open_end = -1;  // the rectangle being widened
    auto close = [&] {
        if (open_end > open_x) redraw.push_back(mk_clip_box(open_x, open_y0, open_end, open_y1));
        open_end = -1;
    };
    for (int s = 0; s < strips; ++s) {
        const std::span<const int> a = then.of(s), b = after.of(s);
        bool same = a.size() == b.size();
        for (std::size_t k = 0; same && k < a.size(); ++k) {
            const Piece& p = was[static_cast<std::size_t>(a[k])];
            same = p.same(is[static_cast<std::size_t>(b[k])]) && !p.forced;
        }
        if (same) {
            close();
            continue;
        }
        int y0 = plot.y + plot.height, y1 = plot.y;
        for (const auto& [list, pieces] : {std::pair{a, &was}, std::pair{b, &is}})
            for (int k : list) {
                y0 = std::min(y0, (*pieces)[static_cast<std::size_t>(k)].y0);
                y1 = std::max(y1, (*pieces)[static_cast<std::size_t>(k)].y1);
            }
        y0 = std::max(y0, static_cast<int>(plot.y));
        y1 = std::min(y1, plot.y + plot.height);
        const int x0 = plot.x + s * kStrip, x1 = std::min(x0 + kStrip, plot.x + plot.width);
        if (open_end == x0 && open_y0 == y0 && open_y1 == y1) {
            open_end = x1;
            continue;
        }
        close();
        open_x = x0;
        open_end = x1;
        open_y0 = y0;
        open_y1 = y1;
    }
    close();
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

// Rectangles that lie close merged into one: every rectangle costs a frame
// more requests (each text and card part over it is drawn apart) than a
// few thousand pixels more of it cost.
void merge_close(std::vector<XRectangle>& rects) {
    constexpr long kRectCost = 4096;  // pixels
    auto area = [](const XRectangle& r) { return long(r.width) * r.height; };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                const XRectangle both = xf::bounding(rects[i], rects[j]);
                if (area(both) > area(rects[i]) + area(rects[j]) + kRectCost) continue;
                rects[i] = both;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
}

}  // namespace

bool mk_graph_update(XGraph& g, std::vector<XRectangle>& redraw) {
    // The crosshair's readout follows the readings under it.
    if (!g.visible || g.shown.look == 0 || g.hover || g.dragging) return false;
    for (const XGraph::Series& s : g.series)
        if (s.kind != 0) return false;
    const Frame f = xgraph::lay_out(g);
    if (xgraph::look_of(f) != g.shown.look) return false;
    redraw.clear();
    trace_changes(f, g.shown.trace, xgraph::trace_of(f), redraw);
    changed_items(g.shown.axis, xgraph::axis_labels(f),
                  [&](const XGraphAxisLabel& label) { return xgraph::axis_label_box(f, label); }, redraw);
    changed_items(g.shown.legend, xgraph::legend_entries(f),
                  [&](const XGraphEntry& e) { return xgraph::entry_box(f, e); }, redraw);
    merge_close(redraw);
    return true;
}
