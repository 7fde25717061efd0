// Drawing primitives into back buffers, with X's geometry: line end points and
// outlines include their last pixel, fills cover exactly width x height.
#include "x11_win32/drawing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace x11_win32 {
namespace {

// X line style -> GDI pen style; both dash styles draw the same dashes.
constexpr DWORD kPenDashes[] = {
    PS_SOLID,  // LineSolid
    PS_DASH,   // LineOnOffDash
    PS_DASH,   // LineDoubleDash: GDI has no second dash colour
};

// X cap style -> GDI end cap.
constexpr DWORD kPenCaps[] = {
    PS_ENDCAP_FLAT,    // CapNotLast: GDI cannot leave the last pixel out
    PS_ENDCAP_FLAT,    // CapButt
    PS_ENDCAP_ROUND,   // CapRound
    PS_ENDCAP_SQUARE,  // CapProjecting
};

// X join style -> GDI join.
constexpr DWORD kPenJoins[] = {
    PS_JOIN_MITER,  // JoinMiter
    PS_JOIN_ROUND,  // JoinRound
    PS_JOIN_BEVEL,  // JoinBevel
};

// X raster function -> GDI mix mode, for the functions GDI can express with a
// pen alone; every other function copies (R2_COPYPEN).
struct MixMode {
    int function;
    int rop2;
};
constexpr MixMode kMixModes[] = {
    {GXclear, R2_BLACK},   // all bits 0
    {GXnoop, R2_NOP},      // destination kept
    {GXxor, R2_XORPEN},    // source ^ destination
    {GXinvert, R2_NOT},    // ~destination
    {GXset, R2_WHITE},     // all bits 1
};

// Entry `index` of a style table; out-of-range values take the first entry,
// which is GDI's default (solid, flat cap, miter join).
template <size_t N>
DWORD style_bits(const DWORD (&table)[N], int index) {
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : table[0];
}

int mix_mode(int function) {
    for (const MixMode& m : kMixModes)
        if (m.function == function) return m.rop2;
    return R2_COPYPEN;
}

HPEN make_pen(DWORD dash, DWORD cap, DWORD join, int width, COLORREF colour) {
    if (width == 1 && dash == PS_SOLID && cap == PS_ENDCAP_FLAT && join == PS_JOIN_MITER)
        return CreatePen(PS_SOLID, 1, colour);
    LOGBRUSH brush{BS_SOLID, colour, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | dash | cap | join, static_cast<DWORD>(width), &brush,
                            0, nullptr);
    return pen ? pen : CreatePen(PS_SOLID, width, colour);
}

// Pens and brushes are kept by what makes them: a frame draws in a few
// colours and styles, and making and deleting them for each call cost about
// as much as drawing a short line. None is selected between calls (Applied
// restores the context), so a full table can be emptied before the next.
constexpr std::size_t kMaxKeptTools = 64;  // of each kind

template <class Key, class Handle, class Make>
Handle kept(std::map<Key, Handle>& table, const Key& key, Make&& make) {
    auto found = table.find(key);
    if (found != table.end()) return found->second;
    if (table.size() >= kMaxKeptTools) {
        for (auto& entry : table) DeleteObject(entry.second);
        table.clear();
    }
    Handle made = make();
    if (made) table.emplace(key, made);
    return made;
}

HPEN kept_pen(const _XGC& gc, COLORREF colour) {
    const DWORD dash = style_bits(kPenDashes, gc.line_style);
    const DWORD cap = style_bits(kPenCaps, gc.cap_style);
    const DWORD join = style_bits(kPenJoins, gc.join_style);
    const int width = std::max(gc.line_width, 1);  // X's 0 ("thin") draws like 1
    const PenKey key{colour, dash, cap, join, width};
    return kept(layer().kept_pens, key, [&] { return make_pen(dash, cap, join, width, colour); });
}

HBRUSH kept_brush(COLORREF colour) {
    return kept(layer().kept_brushes, colour, [&] { return CreateSolidBrush(colour); });
}

// Union of the mask's non-zero pixels, one rectangle per run of a row,
// shifted by the clip origin. An all-zero mask gives an empty region.
HRGN mask_region(const DrawableImpl& mask, int ox, int oy) {
    GdiFlush();  // the mask may have been drawn into through GDI
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int r = 0; r < mask.height; ++r) {
        const uint32_t* row = mask.pixels + static_cast<size_t>(r) * mask.width;
        for (int c = 0; c < mask.width;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            int c0 = c;
            while (c < mask.width && row[c]) ++c;
            HRGN run = CreateRectRgn(c0 + ox, r + oy, c + ox, r + oy + 1);
            CombineRgn(region, region, run, RGN_OR);
            DeleteObject(run);
        }
    }
    return region;
}

HRGN rects_region(const std::vector<XRectangle>& rects, int ox, int oy) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const XRectangle& r : rects) {
        HRGN part = CreateRectRgn(r.x + ox, r.y + oy, r.x + ox + r.width, r.y + oy + r.height);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    return region;
}

bool same_rects(const std::vector<XRectangle>& a, const std::vector<XRectangle>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const XRectangle& p, const XRectangle& q) {
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    });
}

// The region of the context's clip rectangles, made again only when they
// differ from the last ones: a frame clips most of its calls to the same few
// rectangles, and making their region cost more than many of the calls.
HRGN kept_rects_region(const _XGC& gc) {
    KeptClip& kept = layer().kept_clip;
    if (!kept.region || kept.x != gc.clip_x_origin || kept.y != gc.clip_y_origin ||
        !same_rects(kept.rects, gc.clip_rects)) {
        if (kept.region) DeleteObject(kept.region);
        kept.region = rects_region(gc.clip_rects, gc.clip_x_origin, gc.clip_y_origin);
        kept.rects = gc.clip_rects;
        kept.x = gc.clip_x_origin;
        kept.y = gc.clip_y_origin;
    }
    return kept.region;
}

// Selects the context's clip into hdc: none, its rectangles (a region the
// layer keeps) or its mask (a region made for the call, returned for the
// caller to delete). A mask that names no drawable with pixels does not clip.
HRGN select_clip(HDC hdc, const _XGC& gc) {
    HRGN made = nullptr;
    if (gc.clip_mask) {
        const DrawableImpl* mask = find_drawable(gc.clip_mask);
        if (mask && mask->pixels) made = mask_region(*mask, gc.clip_x_origin, gc.clip_y_origin);
        SelectClipRgn(hdc, made);
    } else {
        // GDI selects a copy of the region, so the kept one stays the layer's.
        SelectClipRgn(hdc, gc.has_clip_rects ? kept_rects_region(gc) : nullptr);
    }
    return made;
}

std::vector<POINT> absolute_points(const XPoint* points, int n, int mode) {
    std::vector<POINT> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        out[i] = {points[i].x, points[i].y};
        if (mode == CoordModePrevious && i > 0) {
            out[i].x += out[i - 1].x;
            out[i].y += out[i - 1].y;
        }
    }
    return out;
}

// Wine unites a wide pen's segments and joins into one region, at a cost
// that grows with the region: a long wide polyline (the graph's trace) costs
// several times what the same path does as short runs. Runs that share their
// last segment with the next one cover the same pixels, since every join then
// lies inside one run and a flat cap adds nothing beyond its segment; that
// holds where painting a pixel twice paints it alike (a solid pen that
// copies) and every segment has a length (a zero-length one is left out and
// the join made across it).
constexpr std::size_t kRunSegments = 4;

bool runs_paint_alike(const _XGC& gc, const std::vector<POINT>& path) {
    const bool flat_caps = gc.cap_style == CapButt || gc.cap_style == CapNotLast;
    const bool sharp_joins = gc.join_style == JoinMiter || gc.join_style == JoinBevel;
    if (gc.line_width < 2 || gc.line_style != LineSolid || !flat_caps || !sharp_joins ||
        mix_mode(gc.function) != R2_COPYPEN)
        return false;
    return std::adjacent_find(path.begin(), path.end(), [](const POINT& p, const POINT& q) {
               return p.x == q.x && p.y == q.y;
           }) == path.end();
}

void polyline(HDC hdc, const _XGC& gc, const std::vector<POINT>& path) {
    if (path.size() <= kRunSegments + 2 || !runs_paint_alike(gc, path)) {
        Polyline(hdc, path.data(), static_cast<int>(path.size()));
        return;
    }
    for (std::size_t first = 0; first + 1 < path.size(); first += kRunSegments)
        Polyline(hdc, path.data() + first, static_cast<int>(std::min(kRunSegments + 2, path.size() - first)));
}

constexpr int kFullCircle = 360 * 64;  // angles are in 64ths of a degree

int draw_arc(Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height, int angle1,
             int angle2, bool fill) {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const Paint paint = fill ? Paint::fill : Paint::outline;
    return draw_with_gc(d, gc, paint, [&](const Applied& a, const _XGC& context) {
        const int right = x + w + 1, bottom = y + h + 1;
        if (std::abs(angle2) >= kFullCircle) {
            Ellipse(a.hdc, x, y, right, bottom);
            return;
        }
        // An empty extent draws nothing in X; GDI would take the two equal
        // radial points for a whole ellipse.
        if (angle2 == 0) return;
        POINT start, end;
        arc_points(x, y, w, h, angle1, angle2, start, end);
        // GDI always runs counter-clockwise (its default direction, never changed).
        if (angle2 < 0) std::swap(start, end);
        if (!fill)
            Arc(a.hdc, x, y, right, bottom, start.x, start.y, end.x, end.y);
        else if (context.arc_mode != ArcChord)
            Pie(a.hdc, x, y, right, bottom, start.x, start.y, end.x, end.y);
        else
            Chord(a.hdc, x, y, right, bottom, start.x, start.y, end.x, end.y);
    });
}

}  // namespace

Applied::Applied(Applied&& other) noexcept
    : pen(other.pen), brush(other.brush), region(other.region), old_pen(other.old_pen),
      old_brush(other.old_brush), old_rop(other.old_rop),
      hdc(other.hdc) {
    other.hdc = nullptr;  // a moved-from record restores nothing
}

Applied::~Applied() {
    if (!hdc) return;
    if (old_pen) SelectObject(hdc, old_pen);
    if (old_brush) SelectObject(hdc, old_brush);
    SelectClipRgn(hdc, nullptr);
    if (old_rop) SetROP2(hdc, old_rop);
    if (region) DeleteObject(region);
}

void start_drawn_bounds(DrawableImpl& d) {
    if (d.is_window && d.present_drawn_only) SetBoundsRect(d.hdc, nullptr, DCB_RESET | DCB_ENABLE);
}

void note_drawn_bounds(DrawableImpl& d) {
    if (!d.is_window || !d.present_drawn_only) return;
    RECT r{};
    if (GetBoundsRect(d.hdc, &r, DCB_RESET) & DCB_SET) note_drawn(d, r.left, r.top, r.right, r.bottom);
    SetBoundsRect(d.hdc, nullptr, DCB_DISABLE);
}

Applied apply_gc(DrawableImpl& drawable, const _XGC& gc, Paint paint) {
    Applied a;
    a.hdc = drawable.hdc;
    const COLORREF colour = gdi_colour(gc.foreground);
    // Text is written in the text colour alone.
    if (paint != Paint::text) {
        a.pen = kept_pen(gc, colour);
        a.brush = paint == Paint::outline ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : kept_brush(colour);
        a.old_pen = SelectObject(a.hdc, a.pen);
        a.old_brush = SelectObject(a.hdc, a.brush);
    }
    SetTextColor(a.hdc, colour);
    SetBkColor(a.hdc, gdi_colour(gc.background));
    SetBkMode(a.hdc, TRANSPARENT);
    if (paint == Paint::text) {
        // A context without a known font writes in the DC's own stock font.
        auto font = layer().fonts.find(gc.font);
        HFONT wanted = gc.font && font != layer().fonts.end() ? font->second.gdi_font : nullptr;
        if (drawable.font != wanted) {
            SelectObject(a.hdc, wanted ? static_cast<HGDIOBJ>(wanted) : GetStockObject(SYSTEM_FONT));
            drawable.font = wanted;
        }
    }
    a.region = select_clip(a.hdc, gc);
    a.old_rop = SetROP2(a.hdc, mix_mode(gc.function));
    return a;
}

void arc_points(int x, int y, int w, int h, int angle1, int angle2, POINT& start, POINT& end) {
    const double rx = w / 2.0, ry = h / 2.0;
    const double cx = x + rx, cy = y + ry;
    const double a = angle1 / 64.0 * std::numbers::pi / 180.0;
    const double b = (static_cast<double>(angle1) + angle2) / 64.0 * std::numbers::pi / 180.0;
    // lround rounds halves away from zero.
    start = {std::lround(cx + rx * std::cos(a)), std::lround(cy - ry * std::sin(a))};
    end = {std::lround(cx + rx * std::cos(b)), std::lround(cy - ry * std::sin(b))};
    if (end.x == start.x && end.y == start.y && angle2 != 0) end.x += 1;
}

}  // namespace x11_win32

int XDrawPoint(Display*, Drawable d, GC gc, int x, int y) {
    return draw_with_gc(d, gc, Paint::fill, [&](const Applied& a, const _XGC& context) {
        SetPixelV(a.hdc, x, y, gdi_colour(context.foreground));
    });
}

int XDrawPoints(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int mode) {
    if (!points || npoints <= 0) return 1;
    // Point by point, each under the lock on its own.
    for (const POINT& p : absolute_points(points, npoints, mode))
        XDrawPoint(display, d, gc, p.x, p.y);
    return 1;
}

int XDrawLine(Display*, Drawable d, GC gc, int x1, int y1, int x2, int y2) {
    return draw_with_gc(d, gc, Paint::fill, [&](const Applied& a, const _XGC& context) {
        MoveToEx(a.hdc, x1, y1, nullptr);
        LineTo(a.hdc, x2, y2);
        // LineTo stops short of its end point; X draws it.
        SetPixelV(a.hdc, x2, y2, gdi_colour(context.foreground));
    });
}

int XDrawLines(Display*, Drawable d, GC gc, XPoint* points, int npoints, int mode) {
    if (!points || npoints < 2) return 0;
    const std::vector<POINT> path = absolute_points(points, npoints, mode);
    return draw_with_gc(d, gc, Paint::fill, [&](const Applied& a, const _XGC& context) {
        polyline(a.hdc, context, path);
        SetPixelV(a.hdc, path.back().x, path.back().y, gdi_colour(context.foreground));
    });
}

int XDrawRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    return draw_with_gc(d, gc, Paint::outline, [&](const Applied& a, const _XGC&) {
        // GDI leaves out the right and bottom edge; X's outline covers (w + 1) x (h + 1).
        Rectangle(a.hdc, x, y, x + static_cast<int>(width) + 1, y + static_cast<int>(height) + 1);
    });
}

int XDrawRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles,
                    int nrectangles) {
    for (int i = 0; rectangles && i < nrectangles; ++i)
        XDrawRectangle(display, d, gc, rectangles[i].x, rectangles[i].y, rectangles[i].width,
                       rectangles[i].height);
    return 1;
}

int XFillRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    return draw_with_gc(d, gc, Paint::fill, [&](const Applied& a, const _XGC&) {
        // FillRect paints the brush as it is: the mix mode does not apply.
        RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
        FillRect(a.hdc, &r, a.brush);
    });
}

int XFillRectangles(Display*, Drawable d, GC gc, XRectangle* rectangles, int nrectangles) {
    if (!rectangles || nrectangles <= 0) return 1;
    // The context is applied once for all of them.
    return draw_with_gc(d, gc, Paint::fill, [&](const Applied& a, const _XGC&) {
        for (int i = 0; i < nrectangles; ++i) {
            const XRectangle& r = rectangles[i];
            RECT rect{r.x, r.y, r.x + static_cast<int>(r.width), r.y + static_cast<int>(r.height)};
            FillRect(a.hdc, &rect, a.brush);
        }
    });
}

int XDrawArc(Display*, Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2) {
    return draw_arc(d, gc, x, y, width, height, angle1, angle2, false);
}

int XFillArc(Display*, Drawable d, GC gc, int x, int y, unsigned int width, unsigned int height,
             int angle1, int angle2) {
    return draw_arc(d, gc, x, y, width, height, angle1, angle2, true);
}

int XFillPolygon(Display*, Drawable d, GC gc, XPoint* points, int npoints, int, int mode) {
    if (!points || npoints < 3) return 0;
    const std::vector<POINT> outline = absolute_points(points, npoints, mode);
    return draw_with_gc(d, gc, Paint::fill, [&](const Applied& a, const _XGC&) {
        Polygon(a.hdc, outline.data(), npoints);  // GDI's default alternate fill
    });
}

int XClearArea(Display*, Window w, int x, int y, unsigned int width, unsigned int height,
               Bool exposures) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(w);
    if (!d || !d->pixels) return 0;
    // 64-bit bounds: an unsigned size may reach past the int range.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(d->width, int64_t{x} + width);
    const int64_t y1 = std::min<int64_t>(d->height, int64_t{y} + height);
    GdiFlush();  // batched GDI drawing must not land over the cleared pixels later
    for (int64_t row = y0; x0 < x1 && row < y1; ++row)
        std::fill(d->pixels + row * d->width + x0, d->pixels + row * d->width + x1,
                  static_cast<uint32_t>(d->background));
    note_drawn(*d, x0, y0, x1, y1);
    if (exposures) {
        XEvent event{};
        event.xexpose.type = Expose;
        event.xexpose.window = w;
        event.xexpose.x = x;
        event.xexpose.y = y;
        event.xexpose.width = static_cast<int>(width);
        event.xexpose.height = static_cast<int>(height);
        event.xexpose.count = 0;
        enqueue(event);
    }
    return 1;
}
