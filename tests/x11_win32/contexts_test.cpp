/*
 * Checks graphics contexts as plain records: a test creates one, changes it through a setter or
 * XChangeGC, and reads its fields back without drawing anything. Besides the contexts made by
 * XCreateGC, an open display has one shared default context, which resolve_gc puts in place of a
 * null one. All of them are kept in layer().gcs until XFreeGC or closing the display removes them,
 * and gc_known tells whether a pointer is still on record.
 */
#include "tests/x11_win32/layer_fixture.hpp"

namespace {

using ContextTest = LayerTest;

TEST_F(ContextTest, NewContextHasTheDefaults) {
    GC gc = XCreateGC(display, 1, 0, nullptr);
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->foreground, 0x000000u);
    EXPECT_EQ(gc->background, 0xFFFFFFu);
    EXPECT_EQ(gc->line_width, 1);
    EXPECT_EQ(gc->line_style, LineSolid);
    EXPECT_EQ(gc->cap_style, CapButt);
    EXPECT_EQ(gc->join_style, JoinMiter);
    EXPECT_EQ(gc->function, GXcopy);
    EXPECT_EQ(gc->arc_mode, ArcPieSlice);
    EXPECT_EQ(gc->font, 0u);
    EXPECT_EQ(gc->clip_mask, 0u);
    EXPECT_FALSE(gc->has_clip_rects);
    EXPECT_TRUE(gc_known(gc));
    // The display's own context is one of these records too.
    GC shared = MKXDefaultGC(display, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->foreground, 0u);
    EXPECT_EQ(shared->background, 0xFFFFFFu);
}

TEST_F(ContextTest, ChangeCopiesOnlyTheMembersOfItsMaskBits) {
    // Every member that the table below checks gets a value other than its default, so a copied
    // member can be told from an untouched one.
    XGCValues v{};
    v.function = GXxor;
    v.foreground = 0x112233;
    v.background = 0x445566;
    v.line_width = 7;
    v.line_style = LineOnOffDash;
    v.cap_style = CapRound;
    v.join_style = JoinBevel;
    v.font = 9;
    v.clip_x_origin = 11;
    v.clip_y_origin = 12;
    v.clip_mask = 5;
    v.arc_mode = ArcChord;
    v.fill_style = FillTiled;

    // Pairs a mask bit with a test for the one member it should change. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        unsigned long bit;
        bool (*changed)(const _XGC&);
    };
    const Case cases[] = {
        {GCFunction, [](const _XGC& g) { return g.function == GXxor; }},
        {GCForeground, [](const _XGC& g) { return g.foreground == 0x112233u; }},
        {GCBackground, [](const _XGC& g) { return g.background == 0x445566u; }},
        {GCLineWidth, [](const _XGC& g) { return g.line_width == 7; }},
        {GCLineStyle, [](const _XGC& g) { return g.line_style == LineOnOffDash; }},
        {GCCapStyle, [](const _XGC& g) { return g.cap_style == CapRound; }},
        {GCJoinStyle, [](const _XGC& g) { return g.join_style == JoinBevel; }},
        {GCFont, [](const _XGC& g) { return g.font == 9u; }},
        {GCClipXOrigin, [](const _XGC& g) { return g.clip_x_origin == 11; }},
        {GCClipYOrigin, [](const _XGC& g) { return g.clip_y_origin == 12; }},
        {GCClipMask, [](const _XGC& g) { return g.clip_mask == 5u; }},
        {GCArcMode, [](const _XGC& g) { return g.arc_mode == ArcChord; }},
    };
    for (const Case& c : cases) {
        // A new context for each bit, so that members changed by earlier bits cannot hide a wrong
        // copy.
        GC gc = XCreateGC(display, 1, 0, nullptr);
        // v is completely filled in each time, which leaves the mask as the only thing that limits
        // the copying.
        EXPECT_EQ(XChangeGC(display, gc, c.bit, &v), 1);
        EXPECT_TRUE(c.changed(*gc)) << "bit " << std::hex << c.bit;
        // Every other member keeps its default.
        for (const Case& other : cases) {
            if (other.bit != c.bit) {
                EXPECT_FALSE(other.changed(*gc)) << "bit " << std::hex << c.bit << " also set " << other.bit;
            }
        }
    }

    // The same masking applies at creation: foreground and function keep their defaults although v
    // holds other values for them.
    GC gc = XCreateGC(display, 1, GCLineWidth | GCFillStyle, &v);
    EXPECT_EQ(gc->line_width, 7);
    EXPECT_EQ(gc->foreground, 0u);
    EXPECT_EQ(gc->function, GXcopy);

    // A null context or null values are reported with 0, and the context stays as it was.
    EXPECT_EQ(XChangeGC(display, nullptr, GCForeground, &v), 0);
    EXPECT_EQ(XChangeGC(display, gc, GCForeground, nullptr), 0);
    EXPECT_EQ(gc->foreground, 0u);
}

TEST_F(ContextTest, ClipRectanglesAndMaskExcludeEachOther) {
    GC gc = XCreateGC(display, 1, 0, nullptr);
    // A mask is put in force first, so that the rectangles can be seen to displace it: clip_mask
    // goes from 4 to 0.
    XSetClipMask(display, gc, 4);
    XRectangle rects[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    EXPECT_EQ(XSetClipRectangles(display, gc, 10, 20, rects, 2, Unsorted), 1);
    EXPECT_TRUE(gc->has_clip_rects);
    EXPECT_EQ(gc->clip_mask, 0u);
    EXPECT_EQ(gc->clip_x_origin, 10);
    EXPECT_EQ(gc->clip_y_origin, 20);
    ASSERT_EQ(gc->clip_rects.size(), 2u);
    // The rectangles are stored as given and the origin separately, so x is 5 here and not 5 + 10.
    EXPECT_EQ(gc->clip_rects[1].x, 5);
    EXPECT_EQ(gc->clip_rects[1].height, 8);
    rects[0].x = 99; // the list is a copy
    EXPECT_EQ(gc->clip_rects[0].x, 1);

    // An empty list stays in force and clips everything away.
    XSetClipRectangles(display, gc, 0, 0, rects, 0, Unsorted);
    // has_clip_rects is what separates "clip everything" from "no clipping", since the list is
    // empty in both cases. Code that tests only for an empty list would draw where nothing may
    // appear.
    EXPECT_TRUE(gc->has_clip_rects);
    EXPECT_TRUE(gc->clip_rects.empty());
    // A negative count is taken as an empty list, not read.
    XSetClipRectangles(display, gc, 0, 0, rects, -3, Unsorted);
    EXPECT_TRUE(gc->has_clip_rects);
    EXPECT_TRUE(gc->clip_rects.empty());

    // None lifts rectangle clipping too, so afterwards neither kind is in force.
    XSetClipMask(display, gc, None);
    EXPECT_FALSE(gc->has_clip_rects);
    EXPECT_EQ(gc->clip_mask, 0u);

    // The opposite direction, through XChangeGC this time: with a rectangle in force, setting a
    // mask must switch the rectangles off.
    XSetClipRectangles(display, gc, 0, 0, rects, 1, Unsorted);
    XGCValues v{};
    v.clip_mask = 3;
    XChangeGC(display, gc, GCClipMask, &v);
    EXPECT_FALSE(gc->has_clip_rects);
    EXPECT_EQ(gc->clip_mask, 3u);

    XSetClipOrigin(display, gc, -4, 8);
    EXPECT_EQ(gc->clip_x_origin, -4);
    EXPECT_EQ(gc->clip_y_origin, 8);
}

TEST_F(ContextTest, SettersStoreAndIgnoreNull) {
    GC gc = XCreateGC(display, 1, 0, nullptr);
    EXPECT_EQ(XSetForeground(display, gc, 0xABCDEF), 1);
    EXPECT_EQ(XSetBackground(display, gc, 0x010203), 1);
    EXPECT_EQ(XSetFont(display, gc, 42), 1);
    EXPECT_EQ(XSetLineAttributes(display, gc, 3, LineDoubleDash, CapProjecting, JoinRound), 1);
    EXPECT_EQ(XSetFunction(display, gc, GXinvert), 1);
    EXPECT_EQ(gc->foreground, 0xABCDEFu);
    EXPECT_EQ(gc->background, 0x010203u);
    EXPECT_EQ(gc->font, 42u);
    EXPECT_EQ(gc->line_width, 3);
    EXPECT_EQ(gc->line_style, LineDoubleDash);
    EXPECT_EQ(gc->cap_style, CapProjecting);
    EXPECT_EQ(gc->join_style, JoinRound);
    EXPECT_EQ(gc->function, GXinvert);

    // Setters return 1 even for a null context, unlike XChangeGC, which returns 0 for one.
    EXPECT_EQ(XSetForeground(display, nullptr, 1), 1);
    EXPECT_EQ(XSetLineAttributes(display, nullptr, 1, 0, 0, 0), 1);
    EXPECT_EQ(XSetClipRectangles(display, nullptr, 0, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(XSetClipMask(display, nullptr, 0), 1);
}

TEST_F(ContextTest, FreeingRemovesTheRecordAndTheDefault) {
    GC a = XCreateGC(display, 1, 0, nullptr);
    GC b = XCreateGC(display, 1, 0, nullptr);
    EXPECT_EQ(XFreeGC(display, a), 1);
    EXPECT_FALSE(gc_known(a));
    EXPECT_TRUE(gc_known(b));
    // Freeing goes by whether the pointer is on record. A second free, a record the layer did not
    // create and null are all refused with 0.
    EXPECT_EQ(XFreeGC(display, a), 0);
    _XGC stranger;
    EXPECT_EQ(XFreeGC(display, &stranger), 0);
    EXPECT_EQ(XFreeGC(display, nullptr), 0);

    GC shared = MKXDefaultGC(display, 0);
    // Null stands for the default context only while that exists. Once it is freed, null resolves
    // to null, so callers of resolve_gc must be ready for that, while other contexts still resolve
    // to themselves.
    EXPECT_EQ(resolve_gc(nullptr), shared);
    EXPECT_EQ(XFreeGC(display, shared), 1);
    EXPECT_EQ(MKXDefaultGC(display, 0), nullptr);
    EXPECT_EQ(resolve_gc(nullptr), nullptr);
    EXPECT_EQ(resolve_gc(b), b);
}

TEST_F(ContextTest, CloseDeletesEveryContext) {
    XCreateGC(display, 1, 0, nullptr);
    EXPECT_EQ(layer().gcs.size(), 2u); // the default and this one
    XCloseDisplay(display);
    EXPECT_TRUE(layer().gcs.empty());
    EXPECT_EQ(MKXDefaultGC(nullptr, 0), nullptr);
    // A reopened display has a fresh default context.
    display = XOpenDisplay(nullptr);
    EXPECT_NE(MKXDefaultGC(display, 0), nullptr);
    // Only the new default is on record: none of the contexts from before the close came back.
    EXPECT_EQ(layer().gcs.size(), 1u);
}

} // namespace
