// XGraph: line and bar series over a shared item axis, with a zoomable and
// pannable view window, a crosshair and a value box.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "mosskit/widgets/widget_common.hpp"
#include "x11_win32/mkx.h"

struct XGraphBar {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
};

// The values of a line series kept elsewhere (a day of readings), asked by
// item number: items first()..end()-1, a NaN value a gap in the line. The
// graph asks only for the items it shows, and range() lets it draw a whole
// pixel column at once.
struct XGraphSource {
    virtual ~XGraphSource() = default;
    virtual std::int64_t first() const = 0;
    virtual std::int64_t end() const = 0;
    virtual double value(std::int64_t item) const = 0;
    // Items from..to-1 into out[0..to-from), NaN for those not held; a graph
    // asks for its lines' points this way, one call a line.
    virtual void values(std::int64_t from, std::int64_t to, double* out) const {
        for (std::int64_t i = from; i < to; ++i) out[i - from] = i >= first() && i < end() ? value(i) : NAN;
    }
    // The smallest and largest value of items from..to-1; false when every
    // one of them is a gap.
    virtual bool range(std::int64_t from, std::int64_t to, double& lo, double& hi) const = 0;
};

// One line of a series as a draw put it.
struct XGraphTraceRun {
    int series = 0;   // its index in the graph's series
    int pattern = 0;  // the series' stroke pattern
    int how = 0;      // 0 a polyline through points, 1 a dot at points[0], 2 rects filled (a column a pixel)
    std::vector<XPoint> points;
    std::vector<XRectangle> rects;
    friend bool operator==(const XGraphTraceRun& a, const XGraphTraceRun& b);
};

// A label of the item axis: its tick at tick_x, its text from text_x.
struct XGraphAxisLabel {
    int tick_x = 0;
    int text_x = 0;
    std::string text;
    int text_w = 0;  // pixels
    friend bool operator==(const XGraphAxisLabel&, const XGraphAxisLabel&) = default;
};

// A legend entry: from x to right at baseline y; series -1 is the "+N more" line.
struct XGraphEntry {
    int series = -1;
    int x = 0, right = 0, y = 0;
    std::string text;
    friend bool operator==(const XGraphEntry&, const XGraphEntry&) = default;
};

struct XGraphUpdate;

struct XGraph {
    // What the last draw showed, for a frame to draw again only what moved.
    struct Shown {
        std::uint64_t look = 0;  // what its pixels depend on besides the rest; 0: nothing shown
        std::vector<XGraphTraceRun> trace;
        std::vector<XGraphAxisLabel> axis;
        std::vector<XGraphEntry> legend;
    };

    struct Series {
        std::string name;
        Srgb rgb{0, 100, 200};
        int kind = 0;  // 0 line through values, 1 OHLC bars, 2 candlesticks
        std::vector<double> values;  // item i; NaN: a gap
        std::vector<XGraphBar> bars;
        const XGraphSource* source = nullptr;  // when set, a line's values come from here
        // How the line is drawn where colours repeat: 0 solid, 1 dashed, 2 thin
        // solid, 3 thin dashed (2 pixels wide, or 1 for the thin ones).
        int pattern = 0;
        bool marked = false;  // marked in the legend (the one the rest of the window shows)
        Srgb up_rgb{0, 150, 0};     // close >= open
        Srgb down_rgb{200, 30, 30};
    };

    // A value marked across the plot by a dashed line in the axis colour,
    // labelled at its right end; drawn only while inside the value range.
    struct Level {
        double value = 0;
        std::string label;
    };

    MK_WIDGET_COMMON;
    std::vector<Series> series;
    std::vector<Level> levels;
    std::vector<std::string> x_labels;  // empty label: tick only
    // When set, the label of an item (x_labels is then not used).
    std::function<std::string(std::int64_t item)> item_label;
    // When set, the time of an item in seconds (NaN when unknown): the item
    // axis then shows round time steps, and the crosshair the time.
    std::function<double(std::int64_t item)> item_seconds;
    std::string value_unit;  // shown on the value axis and after values ("W")
    double view_start = 0;  // first item in view, may be fractional
    double view_count = 0;  // items in view; <= 0: the default view
    // Items the default view shows: the newest ones; 0 shows all.
    double default_count = 0;
    // The items' end at the last follow(); < 0 before the first.
    double seen_end = -1;
    bool auto_range = true;
    double range_min = 0.0;
    double range_max = 1.0;
    int min_left_margin = 56;  // pixels
    int left_margin = 56;      // pixels, chosen by the last draw
    int right_margin = 8;      // pixels, chosen by the last draw (the legend's strip)
    int top_margin = 6;        // pixels above the plot, chosen by the last draw
    int bottom_margin = 26;    // pixels below it (the item labels' band and more), likewise
    int bottom_band = 20;      // pixels under the plot for item labels
    bool dragging = false;
    int drag_anchor_x = 0;
    double drag_start_view = 0;
    bool hover = false;
    int hover_x = 0;  // window coordinates
    int hover_y = 0;
    Srgb background_rgb;
    Srgb grid_rgb;
    Srgb axis_rgb;
    std::function<void(double start, double count)> on_view_change;
    Shown shown;

    XGraph(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles, int x,
           int y, int width, int height);

    // Items held: item_first()..item_end()-1 (sources may have let old ones go).
    std::int64_t item_first() const;
    std::int64_t item_end() const;
    int item_count() const;
    double visible_count() const;
    // A view whose right edge is at the newest item is live: follow() keeps
    // it there as items arrive. Any view is kept inside the items held.
    bool is_live() const;
    void follow();
    // The live default view (the newest default_count items).
    void reset_view();
    int plot_width() const;  // pixels
    // The plot area of the last draw (window pixels; x + width is its right edge).
    XRectangle plot_box() const;
    double item_w() const;   // pixels per item
    int item_x(double i) const;  // window x of the centre of item i
    void zoom_at(double factor, double anchor);
    void fire_view_change();

    bool on_button_press(int x, int y, unsigned button);
    void on_motion(int x, int y);
    bool on_button_release(unsigned button);

    static std::string fmt(double x);

    // Layout arithmetic of one frame, as draw uses it.
    void value_range(double& lo, double& hi) const;  // lo..hi shown by the plot
    static double tick_step(double range);
    // Grid values lo..hi; at most max_count of them when it is positive (two
    // are always allowed).
    static std::vector<double> ticks(double lo, double hi, int max_count = 0);
    static int label_stride(int plot_width, double visible);  // items between labels

    void draw();
    // Draws what the plan worked out (mk_graph_update, in this frame, the
    // graph unchanged since) instead of working it out again; takes it.
    void draw(XGraphUpdate& plan);
};
