/*
 * Draws lines, polylines, rectangles, arcs, points and polygons through Xlib calls and checks the
 * result by reading pixels back. A test makes fresh pixmaps, draws with the fixture's context gc,
 * or with one it created itself, and then compares single pixels or the bounding box and count of
 * a colour. Settings made on gc last until the end of the test, so the loops set again what a case
 * depends on, while a null context stands for gc itself. Two tests also reach below the Xlib
 * calls: one draws a reference path with plain GDI on the pixmap's device context, the other
 * inspects that device context after drawing.
 */
#include "tests/x11_win32/canvas.hpp"
#include "x11_win32/drawing.hpp"

namespace {

// Tests that leave the foreground alone expect this colour, so the fixture has to start them with
// a white foreground and with canvases that read 0.
constexpr uint32_t kWhite = 0xFFFFFF;

using DrawingTest = CanvasTest;

// X paints both end points of a thin line, whereas GDI's own line calls leave out the last one. A
// line from x = 0 to x = 3 must therefore give 4 pixels, with pixel 4 still black.
TEST_F(DrawingTest, LinesIncludeTheirEndPixel) {
    struct Case {
        const char* what;
        int line_width;
        int line_style;
    };
    const Case cases[] = {
        {"cosmetic pen", 1, LineSolid},
        {"width 0 draws like 1", 0, LineSolid},
        {"dashed pen", 1, LineOnOffDash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts below run over the whole pixmap, so a case needs a canvas without the lines
        // of the one before.
        Pixmap p = make_canvas(40, 10);
        XGCValues v{};
        v.line_width = c.line_width;
        v.line_style = c.line_style;
        XChangeGC(display, gc, GCLineWidth | GCLineStyle, &v);

        ASSERT_EQ(XDrawLine(display, p, gc, 0, 0, 3, 0), 1);
        EXPECT_EQ(px(p, 3, 0), kWhite);
        EXPECT_EQ(px(p, 4, 0), 0u);
        EXPECT_EQ(px(p, 0, 0), kWhite);
        EXPECT_EQ(px(p, 0, 1), 0u);  // one pixel thick

        XDrawLine(display, p, gc, 0, 5, 30, 5);
        PixelBox row = box_where(p, [](uint32_t v) { return v == kWhite; });
        // Expected for the dashed pen too: the end pixel must be painted wherever the dash pattern
        // happens to stop.
        EXPECT_EQ(px(p, 30, 5), kWhite);
        EXPECT_EQ(px(p, 31, 5), 0u);
        EXPECT_EQ(row.height(), 6);  // rows 0 and 5 only
        // The first line gives 4 pixels and the second, from 0 to 30 inclusive, 31, so a solid pen
        // paints 35 in total.
        if (c.line_style == LineSolid)
            EXPECT_EQ(row.count, 4 + 31);
        else
            EXPECT_LT(row.count, 4 + 31);  // dashes leave gaps
    }
}

// A line of width 5 along y = 10 covers two rows on either side of its centre, 8 to 12. A
// projecting cap adds half the width at both ends, so it reaches x = 8 and x = 31, while a butt
// cap stays between 10 and 30.
TEST_F(DrawingTest, WideLinesFollowWidthAndCapStyle) {
    struct Case {
        int cap_style;
        bool past_the_ends;  // the cap reaches beyond both end points
    };
    for (const Case& c : {Case{CapButt, false}, Case{CapProjecting, true}}) {
        SCOPED_TRACE(c.cap_style);
        Pixmap p = make_canvas(40, 20);
        XSetLineAttributes(display, gc, 5, LineSolid, c.cap_style, JoinMiter);
        ASSERT_EQ(XDrawLine(display, p, gc, 10, 10, 30, 10), 1);
        for (int y = 8; y <= 12; ++y) EXPECT_EQ(px(p, 20, y), kWhite) << y;
        // Rows 7 and 13, directly beside the line, are left unchecked; 6 and 14 must be free.
        EXPECT_EQ(px(p, 20, 6), 0u);
        EXPECT_EQ(px(p, 20, 14), 0u);
        // Comparing two booleans lets one line demand white for the projecting cap and black for
        // the butt cap.
        EXPECT_EQ(px(p, 8, 10) == kWhite, c.past_the_ends);
        EXPECT_EQ(px(p, 31, 10) == kWhite, c.past_the_ends);
    }
}

// The path has a horizontal part of 10 pixels (x 1 to 10) and a vertical one that adds 7 (y 2 to
// 8). The corner counts once, which gives 17.
TEST_F(DrawingTest, PolylineEndsOnItsLastPointInEitherCoordinateMode) {
    Pixmap p = make_canvas(20, 20);
    XPoint absolute[] = {{1, 1}, {10, 1}, {10, 8}};
    ASSERT_EQ(XDrawLines(display, p, gc, absolute, 3, CoordModeOrigin), 1);
    EXPECT_EQ(px(p, 10, 8), kWhite);
    EXPECT_EQ(px(p, 10, 9), 0u);
    EXPECT_EQ(box_of(p, kWhite).count, 10 + 7);

    Pixmap q = make_canvas(20, 20);
    // The same path as offsets: the first point is absolute, then (1, 1) + (9, 0) = (10, 1) and
    // (10, 1) + (0, 7) = (10, 8).
    XPoint relative[] = {{1, 1}, {9, 0}, {0, 7}};
    ASSERT_EQ(XDrawLines(display, q, gc, relative, 3, CoordModePrevious), 1);
    EXPECT_EQ(px(q, 10, 8), kWhite);
    EXPECT_EQ(box_of(q, kWhite).count, 10 + 7);

    // A single point has no segment, and the call reports that with 0.
    EXPECT_EQ(XDrawLines(display, q, gc, absolute, 1, CoordModeOrigin), 0);
}

// A long wide polyline is drawn in short runs (Wine's cost grows with the
// region of one call); the pixels must be those of one GDI Polyline of the
// whole path with the same pen, and X's last pixel.
TEST_F(DrawingTest, LongWidePolylineCoversWhatOnePolylineDoes) {
    // The three paths stress joins in different ways and stay inside the 420 x 130 canvas: x ends
    // at 362, or reaches 390 at most where a spike adds 40.
    std::vector<XPoint> trace, zigzag, spikes;
    for (int i = 0; i < 120; ++i) {
        trace.push_back(XPoint{static_cast<short>(5 + i * 3), static_cast<short>(60 + (i * 37 % 23) - (i / 10) * 3)});
        // Neighbouring points are 3 pixels apart in x and 100 in y. The miter would be about 33
        // times the line width, far above GDI's default limit of 10, so these corners must fall
        // back to a bevel in both drawings.
        zigzag.push_back(XPoint{static_cast<short>(5 + i * 3), static_cast<short>(i % 2 ? 10 : 110)});
        // Points 2, 3 and 4 lie at x = 11, 54 and 17 on the same row, so the path runs back over
        // itself, a turn of 180 degrees. Every ninth point jumps to y = 20.
        spikes.push_back(XPoint{static_cast<short>(5 + i * 3 + (i % 7 == 3 ? 40 : 0)), static_cast<short>(i % 9 ? 70 : 20)});
    }
    std::vector<XPoint> repeated = zigzag;  // zero-length segments, one at each place of a run
    // Point 21, for example, becomes a copy of point 20, (65, 110). A segment without length has
    // no direction of its own, which makes the join there a special case.
    for (std::size_t i : {21u, 42u, 63u, 84u}) repeated[i] = repeated[i - 1];
    struct Case {
        const char* what;
        // Refers to one of the vectors above, which must not be changed or resized while the cases
        // are in use.
        const std::vector<XPoint>& path;
        int width;
        int join_style;
    };
    const Case cases[] = {
        {"trace, miter", trace, 2, JoinMiter},
        {"trace, bevel", trace, 3, JoinBevel},
        {"zigzag past the miter limit", zigzag, 2, JoinMiter},
        {"spikes that turn back", spikes, 4, JoinMiter},
        {"points repeated", repeated, 3, JoinMiter},
        {"round joins", trace, 3, JoinRound},
    };
    // Indexed by the X join style, so the order has to follow JoinMiter = 0, JoinRound = 1,
    // JoinBevel = 2.
    const DWORD gdi_joins[] = {PS_JOIN_MITER, PS_JOIN_ROUND, PS_JOIN_BEVEL};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixmap drawn = make_canvas(420, 130);
        Pixmap expected = make_canvas(420, 130);
        XSetLineAttributes(display, gc, static_cast<unsigned>(c.width), LineSolid, CapButt, c.join_style);
        // Xlib takes a non-const pointer. Three cases share trace, so the call must leave the
        // points as it found them.
        ASSERT_EQ(XDrawLines(display, drawn, gc, const_cast<XPoint*>(c.path.data()), static_cast<int>(c.path.size()),
                             CoordModeOrigin),
                  1);
        std::vector<POINT> points;
        // XPoint holds shorts and POINT holds LONGs, so the array cannot be handed to GDI as it
        // is.
        for (const XPoint& p : c.path) points.push_back(POINT{p.x, p.y});
        LOGBRUSH brush{BS_SOLID, RGB(255, 255, 255), 0};
        // Join and cap styles need a geometric pen. The flat cap is the counterpart of CapButt
        // above; the last two arguments stay empty because the pen has no dash pattern of its own.
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | gdi_joins[c.join_style],
                                static_cast<DWORD>(c.width), &brush, 0, nullptr);
        HDC hdc = record(expected).hdc;
        HGDIOBJ old = SelectObject(hdc, pen);
        Polyline(hdc, points.data(), static_cast<int>(points.size()));
        // With a flat cap Polyline may leave the final point unpainted, so the reference gets X's
        // last pixel by hand.
        SetPixelV(hdc, points.back().x, points.back().y, RGB(255, 255, 255));
        // The old pen goes back first, because a pen still selected into a device context must not
        // be deleted.
        SelectObject(hdc, old);
        DeleteObject(pen);
        int differing = 0;
        // A comparison adds 0 or 1, so one sum covers the 54600 pixels and a failure prints one
        // number instead of thousands of lines.
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 420; ++x) differing += px(drawn, x, y) != px(expected, x, y);
        EXPECT_EQ(differing, 0);
        // Two blank canvases would also be equal; this rules that out.
        EXPECT_GT(box_of(drawn, kWhite).count, 120 * c.width);  // the line is there at all
    }
}

// Pens and brushes are kept between calls, in a table that is emptied when
// full: each call still paints in its own colour and width, the same colour
// again after the table was emptied included.
TEST_F(DrawingTest, EveryCallPaintsInItsOwnColourAndWidth) {
    Pixmap p = make_canvas(200, 12);
    // Gives 200 distinct colours, none of them black. The largest, 0x010203 * 200, still fits in
    // 24 bits.
    auto colour = [](int i) { return static_cast<uint32_t>(0x010203 * (i + 1)); };
    // The second round asks for the colours of the first again, after 199 others have been used in
    // between.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 200; ++i) {
            XSetForeground(display, gc, colour(i));
            // Alternating widths mean that a pen looked up by colour alone, or by width alone,
            // would show up as a wrong pixel.
            XSetLineAttributes(display, gc, i % 2 ? 3 : 1, LineSolid, CapButt, JoinMiter);
            XDrawLine(display, p, gc, i, 1, i, 4);
            // Rows 7 to 10 are out of reach of the lines above, so they show the brush colours by
            // themselves.
            XFillRectangle(display, p, gc, i, 7, 1, 4);
        }
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(px(p, i, 2), colour(i % 2 ? i : i + 1));  // a 3-pixel line covers i - 1 .. i + 1
        EXPECT_EQ(px(p, i, 8), colour(i));
    }
}

// For an outline, width and height are distances between the edges, so 3 x 2 touches 4 columns and
// 3 rows. For a fill they are pixel counts, so 3 x 2 paints exactly 6 pixels.
TEST_F(DrawingTest, OutlinesCoverOneMorePixelThanFills) {
    Pixmap p = make_canvas(20, 10);
    ASSERT_EQ(XDrawRectangle(display, p, gc, 0, 0, 3, 2), 1);
    PixelBox outline = box_of(p, kWhite);
    EXPECT_EQ(outline.width(), 4);
    EXPECT_EQ(outline.height(), 3);
    EXPECT_EQ(outline.count, 10);    // the border of a 4 x 3 box
    EXPECT_EQ(px(p, 1, 1), 0u);      // not filled

    Pixmap q = make_canvas(20, 10);
    ASSERT_EQ(XFillRectangle(display, q, gc, 5, 4, 3, 2), 1);
    PixelBox fill = box_of(q, kWhite);
    EXPECT_EQ(fill.left, 5);
    EXPECT_EQ(fill.top, 4);
    EXPECT_EQ(fill.count, 6);

    XRectangle two[] = {{0, 0, 1, 1}, {10, 0, 2, 2}};
    EXPECT_EQ(XFillRectangles(display, q, gc, two, 2), 1);
    // The earlier 3 x 2 fill is still on q and overlaps neither new rectangle, so the counts add
    // up to 11.
    EXPECT_EQ(box_of(q, kWhite).count, 6 + 1 + 4);
    EXPECT_EQ(XDrawRectangles(display, 0, gc, two, 2), 1);  // skipped elements still report 1
}

// The function combines the foreground with what is already on the canvas, but here only lines
// honour it.
TEST_F(DrawingTest, RasterFunctionsApplyToPensButNotToRectangleFills) {
    struct Case {
        int function;
        uint32_t expected;  // on 0x00FF00 with foreground 0xFF0000
    };
    const Case cases[] = {
        {GXcopy, 0xFF0000}, {GXxor, 0xFFFF00}, {GXclear, 0x000000},
        {GXset, 0xFFFFFF},  {GXnoop, 0x00FF00}, {GXinvert, 0xFF00FF},
        {GXand, 0xFF0000},  // not expressible with a pen: copies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Pixmap p = make_canvas(10, 4);
        // Background and foreground share no bits, which tells the functions apart: xor gives
        // 0xFFFF00, and a real "and" would give 0, not the 0xFF0000 expected for GXand.
        fill(p, 0x00FF00);
        XSetForeground(display, gc, 0xFF0000);
        XSetFunction(display, gc, c.function);
        XDrawLine(display, p, gc, 0, 0, 9, 0);
        EXPECT_EQ(px(p, 4, 0), c.expected);
        // Rows 2 and 3 are clear of the line on row 0, so the fill is judged separately under the
        // same function, GXnoop included.
        XFillRectangle(display, p, gc, 0, 2, 10, 2);
        EXPECT_EQ(px(p, 4, 2), 0xFF0000u);  // always the plain foreground
    }
}

TEST_F(DrawingTest, ArcsRunCounterClockwiseForPositiveExtents) {
    // Box (4, 4, 20, 20): centre (14, 14), the circle spans 4 to 24 both ways.
    // GDI stops an open arc a pixel or two short of its end point, so the
    // drawn box must lie inside the expected one and reach within 2 pixels of
    // each of its sides.
    struct Case {
        const char* what;
        int angle1, angle2;
        int left, top, right, bottom;  // inclusive
    };
    // Angles are in 1/64 degree, counted from 3 o'clock: 5760 is 90 degrees and 23040 a full turn.
    // The last case starts at 12 o'clock and runs 180 degrees over the left side, hence x from 4
    // to 14.
    const Case cases[] = {
        {"full circle", 0, 23040, 4, 4, 24, 24},
        {"quarter counter-clockwise", 0, 5760, 14, 4, 24, 14},
        {"quarter clockwise", 0, -5760, 14, 14, 24, 24},
        {"half from the top", 5760, 11520, 4, 4, 14, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixmap p = make_canvas(30, 30);
        ASSERT_EQ(XDrawArc(display, p, gc, 4, 4, 20, 20, c.angle1, c.angle2), 1);
        PixelBox drawn = box_of(p, kWhite);
        EXPECT_GE(drawn.left, c.left);
        EXPECT_LE(drawn.left, c.left + 2);
        EXPECT_GE(drawn.top, c.top);
        EXPECT_LE(drawn.top, c.top + 2);
        EXPECT_LE(drawn.right, c.right);
        EXPECT_GE(drawn.right, c.right - 2);
        EXPECT_LE(drawn.bottom, c.bottom);
        EXPECT_GE(drawn.bottom, c.bottom - 2);
        EXPECT_EQ(px(p, 14, 14), 0u);  // outlines only
    }
    // The tolerance of the loop is not granted to a full circle: it has no open end, so it must
    // touch its box exactly at the four extreme points.
    Pixmap full = make_canvas(30, 30);
    XDrawArc(display, full, gc, 4, 4, 20, 20, 0, 23040);
    EXPECT_EQ(px(full, 14, 4), kWhite);
    EXPECT_EQ(px(full, 24, 14), kWhite);
    EXPECT_EQ(px(full, 14, 24), kWhite);
    EXPECT_EQ(px(full, 4, 14), kWhite);

    // No extent draws nothing (GDI would draw the whole ellipse).
    Pixmap none = make_canvas(30, 30);
    EXPECT_EQ(XDrawArc(display, none, gc, 4, 4, 20, 20, 0, 0), 1);
    EXPECT_EQ(XFillArc(display, none, gc, 4, 4, 20, 20, 0, 0), 1);
    EXPECT_EQ(box_of(none, kWhite).count, 0);
}

// A pie is bounded by two radii, a chord segment by the straight line between the arc's ends. The
// sample points sit on different sides of that line.
TEST_F(DrawingTest, FilledArcsArePiesUntilTheArcModeSaysChord) {
    // Quarter of the circle in (0, 0, 40, 40) from 3 o'clock to 12 o'clock;
    // the chord runs from (40, 20) to (20, 0).
    const int near_centre[] = {25, 15}, beyond_chord[] = {32, 8}, outside[] = {10, 30};

    Pixmap pie = make_canvas(48, 48);
    ASSERT_EQ(XFillArc(display, pie, nullptr, 0, 0, 40, 40, 0, 5760), 1);
    EXPECT_EQ(px(pie, near_centre[0], near_centre[1]), kWhite);
    EXPECT_EQ(px(pie, beyond_chord[0], beyond_chord[1]), kWhite);
    EXPECT_EQ(px(pie, outside[0], outside[1]), 0u);

    XGCValues v{};
    v.arc_mode = ArcChord;
    // Changes gc, which the null context in the next XFillArc stands for.
    XChangeGC(display, gc, GCArcMode, &v);
    Pixmap chord = make_canvas(48, 48);
    ASSERT_EQ(XFillArc(display, chord, nullptr, 0, 0, 40, 40, 0, 5760), 1);
    EXPECT_EQ(px(chord, near_centre[0], near_centre[1]), 0u);
    EXPECT_EQ(px(chord, beyond_chord[0], beyond_chord[1]), kWhite);

    Pixmap disc = make_canvas(48, 48);
    // A full turn, here clockwise, is the whole disc even though the arc mode is still ArcChord.
    // It spans 0 to 40 inclusive, hence 41 pixels.
    ASSERT_EQ(XFillArc(display, disc, nullptr, 0, 0, 40, 40, 0, -23040), 1);
    EXPECT_EQ(px(disc, 20, 20), kWhite);
    EXPECT_EQ(px(disc, outside[0], outside[1]), kWhite);
    PixelBox whole = box_of(disc, kWhite);
    EXPECT_EQ(whole.width(), 41);
    EXPECT_EQ(whole.height(), 41);
}

// Checks the start and end points computed for GDI from X's box and angles. In the third case the
// centre is (-2, -1.5): the start (0, -1.5) rounds to (0, -2) and the end is (-2, -3).
TEST_F(DrawingTest, ArcPointsRoundHalvesAwayFromZero) {
    struct Case {
        int x, y, w, h, angle1, angle2;
        POINT start, end;
    };
    const Case cases[] = {
        {0, 0, 20, 20, 0, 5760, {20, 10}, {10, 0}},
        {0, 0, 20, 20, 5760, -11520, {10, 0}, {10, 20}},
        {-4, -3, 4, 3, 0, 5760, {0, -2}, {-2, -3}},  // cy = -1.5 rounds to -2
        {0, 0, 20, 20, 0, 1, {20, 10}, {21, 10}},    // equal points moved apart
        {0, 0, 20, 20, 0, 0, {20, 10}, {20, 10}},    // unless there is no extent
    };
    for (const Case& c : cases) {
        POINT start, end;
        // In the fourth case 1/64 degree is too small to leave pixel (20, 10). GDI reads equal
        // points as a full ellipse, so the end must move on to (21, 10).
        arc_points(c.x, c.y, c.w, c.h, c.angle1, c.angle2, start, end);
        EXPECT_EQ(start.x, c.start.x);
        EXPECT_EQ(start.y, c.start.y);
        EXPECT_EQ(end.x, c.end.x);
        EXPECT_EQ(end.y, c.end.y);
    }
}

TEST_F(DrawingTest, ClipRectanglesAndMasks) {
    // A context of its own keeps the clip settings away from gc.
    GC own = XCreateGC(display, 1, 0, nullptr);
    XSetForeground(display, own, kWhite);
    Pixmap p = make_canvas(30, 20);

    XSetClipRectangles(display, own, 0, 0, nullptr, 0, Unsorted);
    ASSERT_EQ(XFillRectangle(display, p, own, 0, 0, 30, 20), 1);
    EXPECT_EQ(box_of(p, kWhite).count, 0);  // an empty list hides everything

    XRectangle r[] = {{2, 2, 4, 3}, {15, 0, 1, 1}};
    // The origin (10, 5) is added to the rectangles: the first covers x 12 to 15 and y 7 to 9, 12
    // pixels, and the second only (25, 5).
    XSetClipRectangles(display, own, 10, 5, r, 2, Unsorted);
    XFillRectangle(display, p, own, 0, 0, 30, 20);
    PixelBox shown = box_of(p, kWhite);
    EXPECT_EQ(shown.count, 12 + 1);
    EXPECT_EQ(px(p, 12, 7), kWhite);
    EXPECT_EQ(px(p, 15, 9), kWhite);
    EXPECT_EQ(px(p, 25, 5), kWhite);  // (15, 0) moved by the origin

    // Each call clips to its own context's rectangles, also when calls take
    // turns between contexts or only the origin moved.
    GC other = XCreateGC(display, 1, 0, nullptr);
    XSetForeground(display, other, kWhite);
    XRectangle left{0, 0, 5, 20}, right{25, 0, 5, 20};
    XSetClipRectangles(display, own, 0, 0, &left, 1, Unsorted);
    XSetClipRectangles(display, other, 0, 0, &right, 1, Unsorted);
    Pixmap turns = make_canvas(30, 20);
    // The second turn of own paints the same 100 pixels again, so the total stays at 200 unless a
    // call used the other context's rectangles.
    for (GC each : {own, other, own}) XFillRectangle(display, turns, each, 0, 0, 30, 20);
    EXPECT_EQ(box_of(turns, kWhite).count, 2 * 5 * 20);
    EXPECT_EQ(px(turns, 26, 3), kWhite);
    // Only the origin changes; columns 0 to 4 become 10 to 14, which adds 100 pixels not painted
    // before.
    XSetClipOrigin(display, own, 10, 0);
    XFillRectangle(display, turns, own, 0, 0, 30, 20);
    EXPECT_EQ(box_of(turns, kWhite).count, 3 * 5 * 20);
    EXPECT_EQ(px(turns, 12, 3), kWhite);
    XFreeGC(display, other);

    // None removes the clipping altogether, unlike the empty list above, which hides everything.
    XSetClipMask(display, own, None);
    XFillRectangle(display, p, own, 0, 0, 30, 20);
    EXPECT_EQ(box_of(p, kWhite).count, 30 * 20);

    // Width 10: two bytes per row, least significant bit first.
    const char bits[] = {0x01, 0x02, char(0x80), 0x00};
    // Row 0 is 0x01, 0x02: bit 0 sets x = 0 and bit 1 of the second byte sets x = 9. Row 1 starts
    // with 0x80, whose bit 7 sets x = 7.
    Pixmap mask = XCreateBitmapFromData(display, 1, bits, 10, 2);
    ASSERT_NE(mask, 0u);
    EXPECT_EQ(px(mask, 0, 0), 1u);
    EXPECT_EQ(px(mask, 9, 0), 1u);
    EXPECT_EQ(px(mask, 7, 1), 1u);
    EXPECT_EQ(box_of(mask, 1).count, 3);
    unsigned w = 0, h = 0, depth = 0;
    XGetGeometry(display, mask, nullptr, nullptr, nullptr, &w, &h, nullptr, &depth);
    EXPECT_EQ(depth, 1u);

    Pixmap q = make_canvas(30, 20);
    XSetClipMask(display, own, mask);
    // The mask's three set pixels move by (3, 4): (0, 0) to (3, 4), (9, 0) to (12, 4) and (7, 1)
    // to (10, 5).
    XSetClipOrigin(display, own, 3, 4);
    XFillRectangle(display, q, own, 0, 0, 30, 20);
    EXPECT_EQ(box_of(q, kWhite).count, 3);
    EXPECT_EQ(px(q, 3, 4), kWhite);
    EXPECT_EQ(px(q, 12, 4), kWhite);
    EXPECT_EQ(px(q, 10, 5), kWhite);

    // A freed mask no longer clips.
    XFreePixmap(display, mask);
    // own has not been told about the freed mask, and the full 600 pixels must still appear.
    XFillRectangle(display, q, own, 0, 0, 30, 20);
    EXPECT_EQ(box_of(q, kWhite).count, 30 * 20);
}

TEST_F(DrawingTest, ClearAreaKeepsInsideTheWindowAndReportsWhatWasAsked) {
    // Windows are kept above Windows' smallest window size, which would
    // otherwise resize their back buffers at the first message pump.
    constexpr int kWidth = 200, kHeight = 100;
    constexpr uint32_t kBackground = 0x336699;
    struct Case {
        int x, y;
        unsigned width, height;
        int cleared;
    };
    const Case cases[] = {
        {190, 90, 50, 50, 10 * 10},  // partly beyond the right and bottom
        {-5, -5, 10, 10, 5 * 5},     // partly before the origin
        {3, 3, 0, 10, 0},            // width 0 clears nothing
        {3, 3, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Window w = make_window(kWidth, kHeight, kBackground);
        // Wipes the background colour, so that only what XClearArea restores is counted.
        fill(w, 0);
        ASSERT_EQ(XClearArea(display, w, c.x, c.y, c.width, c.height, True), 1);
        EXPECT_EQ(box_of(w, kBackground).count, c.cleared);
        XEvent e{};
        // The event carries the rectangle as requested, not the part that was cleared: the first
        // case clears 10 x 10 but reports 50 x 50, and an empty area is reported as well.
        ASSERT_TRUE(XCheckTypedEvent(display, Expose, &e));
        EXPECT_EQ(e.xexpose.window, w);
        EXPECT_EQ(e.xexpose.x, c.x);
        EXPECT_EQ(e.xexpose.y, c.y);
        EXPECT_EQ(e.xexpose.width, static_cast<int>(c.width));
        EXPECT_EQ(e.xexpose.height, static_cast<int>(c.height));
        EXPECT_EQ(e.xexpose.count, 0);
    }
    Window w = make_window(kWidth, kHeight, kBackground);
    fill(w, 0);
    ASSERT_EQ(XClearArea(display, w, 0, 0, kWidth, kHeight, False), 1);
    EXPECT_EQ(box_of(w, kBackground).count, kWidth * kHeight);
    XEvent e{};
    // The check removes the event it finds, so nothing from the cases above can be left over here.
    EXPECT_FALSE(XCheckTypedEvent(display, Expose, &e));
    EXPECT_EQ(XClearArea(display, 0, 0, 0, 1, 1, True), 0);
}

TEST_F(DrawingTest, NullContextMeansTheDefaultUntilItIsFreed) {
    Pixmap p = make_canvas(10, 10);
    XSetForeground(display, gc, 0x123456);
    EXPECT_EQ(XDrawPoint(display, p, nullptr, 2, 3), 1);
    EXPECT_EQ(px(p, 2, 3), 0x123456u);
    // In this mode the second point is an offset, (5, 5) + (1, 1) = (6, 6).
    XPoint pts[] = {{5, 5}, {1, 1}};
    EXPECT_EQ(XDrawPoints(display, p, nullptr, pts, 2, CoordModePrevious), 1);
    EXPECT_EQ(px(p, 5, 5), 0x123456u);
    EXPECT_EQ(px(p, 6, 6), 0x123456u);
    EXPECT_EQ(XDrawPoint(display, 99, nullptr, 2, 3), 0);  // no such drawable

    ASSERT_EQ(XFreeGC(display, gc), 1);
    // Removes the points drawn before, so the final count sees only what the refused calls might
    // have painted.
    fill(p, 0);
    EXPECT_EQ(XDrawPoint(display, p, nullptr, 2, 3), 0);
    EXPECT_EQ(XFillRectangle(display, p, nullptr, 0, 0, 10, 10), 0);
    EXPECT_EQ(XDrawArc(display, p, nullptr, 0, 0, 8, 8, 0, 23040), 0);
    EXPECT_EQ(box_where(p, [](uint32_t v) { return v != 0; }).count, 0);
}

TEST_F(DrawingTest, PolygonsFillAndTheDeviceContextIsLeftClean) {
    Pixmap p = make_canvas(20, 20);
    XPoint triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    // Two points enclose no area, so the call is refused and the canvas stays black for the next
    // one.
    EXPECT_EQ(XFillPolygon(display, p, gc, triangle, 2, Complex, CoordModeOrigin), 0);
    ASSERT_EQ(XFillPolygon(display, p, gc, triangle, 3, Complex, CoordModeOrigin), 1);
    EXPECT_EQ(px(p, 2, 2), kWhite);
    EXPECT_EQ(px(p, 9, 9), 0u);

    // Clipping and the mix mode of one call do not stay behind.
    GC own = XCreateGC(display, 1, 0, nullptr);
    XSetForeground(display, own, 0x00FF00);
    XSetFunction(display, own, GXxor);
    XSetClipRectangles(display, own, 0, 0, nullptr, 0, Unsorted);
    // The empty clip list hides this line; the call matters for the clip region and mix mode it
    // needs on the device context.
    XDrawLine(display, p, own, 0, 15, 19, 15);
    HDC dc = record(p).hdc;
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    // GetClipRgn copies into a region that must already exist, so an empty one is made for it.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, probe), 0);  // no clip region selected
    DeleteObject(probe);
    // BLACK_PEN is what a new device context starts with. A kept pen left selected here could not
    // be deleted when the table is emptied.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
}

}  // namespace
