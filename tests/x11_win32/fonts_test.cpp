/*
 * Checks an Xlib font and text API that runs on GDI, from the font name to the pixels drawn. Each
 * load adds an entry to the table layer().fonts under the record's fid, and the tests look up the
 * GDI font there to compare it with what the X record claims. Drawing tests put text into a pixmap
 * and read back the bounding box of the changed pixels. Text leaves its font selected in the
 * drawable, so loading, drawing and freeing share state, and the order of those calls matters.
 */
#include <string>

#include "tests/x11_win32/canvas.hpp"

namespace {

using FontsTest = CanvasTest;

// Reads back the attributes the GDI font was created with, so lfFaceName is the face asked for
// even where GDI would draw with a substitute. The lookup uses at(), which throws for an fid not
// in the table, so the font must still be loaded.
LOGFONTW logfont_of(const XFontStruct* font) {
    LOGFONTW lf{};
    GetObjectW(layer().fonts.at(font->fid).gdi_font, sizeof lf, &lf);
    return lf;
}

// The pixel size is the text after the seventh dash. A missing, zero or "*" size falls back to 13,
// while slant, weight and face come from words or fields found in the name.
TEST_F(FontsTest, NamesMapOntoTwoFacesAtTheAskedPixelSize) {
    struct Case {
        const char* name;
        const wchar_t* face;
        // Negative because GDI then takes the value as the character height; a positive one would
        // be the cell height, internal leading included.
        int height;
        int weight;
        bool italic;
    };
    // Traced for "-a-b-c-i-e-f-9x": the seventh dash is followed by "9x", whose digits give 9 and
    // so a height of -9; "-i-" makes it italic, and with no fixed-width word the face is Tahoma.
    const Case cases[] = {
        {nullptr, L"Consolas", -13, FW_NORMAL, false},  // taken as "fixed"
        {"-misc-fixed-medium-r-normal--13-*", L"Consolas", -13, FW_NORMAL, false},
        {"-misc-fixed-bold-r-normal--20-*", L"Consolas", -20, FW_BOLD, false},
        {"-misc-sans-medium-o-normal--18-*", L"Tahoma", -18, FW_NORMAL, false},
        {"-misc-fixed-medium-r-normal--0-*", L"Consolas", -13, FW_NORMAL, false},
        {"-misc-fixed-medium-r-normal--*-*", L"Consolas", -13, FW_NORMAL, false},
        {"-a-b-c-d-e-f", L"Tahoma", -13, FW_NORMAL, false},   // 7 fields: no size
        {"-a-b-c-d-e-f-22", L"Tahoma", -22, FW_NORMAL, false},
        {"-a-b-c-i-e-f-9x", L"Tahoma", -9, FW_NORMAL, true},  // decimal prefix; "-i-"
        {"Bold-Italic-Mono", L"Consolas", -13, FW_BOLD, true},
        {"sans-italic", L"Tahoma", -13, FW_NORMAL, true},
        {"Helvetica Oblique", L"Tahoma", -13, FW_NORMAL, true},
        {"Courier", L"Consolas", -13, FW_NORMAL, false},
        {"monospace", L"Consolas", -13, FW_NORMAL, false},
        {"", L"Tahoma", -13, FW_NORMAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        XFontStruct* font = XLoadQueryFont(display, c.name);
        ASSERT_NE(font, nullptr);
        const LOGFONTW lf = logfont_of(font);
        EXPECT_EQ(std::wstring(lf.lfFaceName), c.face);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic != 0, c.italic);
        const bool mono = std::wstring(c.face) == L"Consolas";
        EXPECT_EQ(lf.lfPitchAndFamily, mono ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS));
        EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    }
}

TEST_F(FontsTest, RecordsCarryTheFontsOwnMetrics) {
    XFontStruct* mono = XLoadQueryFont(display, "fixed");
    XFontStruct* again = XLoadQueryFont(display, "fixed");
    XFontStruct* sans = XLoadQueryFont(display, "-misc-sans-medium-r-normal--18-*");
    ASSERT_TRUE(mono && again && sans);
    EXPECT_NE(mono->fid, again->fid);  // every load is a new font
    EXPECT_NE(mono, again);

    for (XFontStruct* font : {mono, sans}) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, layer().fonts.at(font->fid).gdi_font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SIZE m{};
        GetTextExtentPoint32W(dc, L"M", 1, &m);
        // The layer still owns the font, so it is only taken out of the temporary DC and not
        // deleted.
        SelectObject(dc, old);
        DeleteDC(dc);

        EXPECT_GT(font->ascent, 0);
        EXPECT_EQ(font->ascent, tm.tmAscent);
        EXPECT_EQ(font->descent, tm.tmDescent);
        EXPECT_EQ(font->max_bounds.ascent, tm.tmAscent);
        EXPECT_EQ(font->min_bounds.descent, tm.tmDescent);
        EXPECT_EQ(font->min_char_or_byte2, 32u);
        EXPECT_EQ(font->max_char_or_byte2, 255u);
        // With no per-character table even for the proportional font, the width of a string has to
        // come from XTextWidth.
        EXPECT_EQ(font->per_char, nullptr);
        if (font == mono) {
            EXPECT_EQ(font->min_bounds.width, m.cx);
            EXPECT_EQ(font->max_bounds.width, m.cx);
        } else {
            // For a proportional font the minimum is the average width, not that of the narrowest
            // glyph, so it is no lower bound for a single character.
            EXPECT_EQ(font->min_bounds.width, tm.tmAveCharWidth);
            EXPECT_EQ(font->max_bounds.width, tm.tmMaxCharWidth);
        }
    }
}

TEST_F(FontsTest, FreeingIsSafeTwice) {
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    ASSERT_NE(font, nullptr);
    // Copied out first, because the record is not to be read once the font is freed.
    const Font fid = font->fid;
    EXPECT_EQ(XFreeFont(display, font), 1);
    EXPECT_EQ(layer().fonts.count(fid), 0u);
    // Counted after the first free, so a second one that removed some other font would show.
    const size_t left = layer().fonts.size();
    EXPECT_EQ(XFreeFont(display, font), 1);  // freed before: nothing happens
    EXPECT_EQ(layer().fonts.size(), left);
    EXPECT_EQ(XFreeFont(display, nullptr), 0);
    XFontStruct* next = XLoadQueryFont(display, "fixed");
    EXPECT_GT(next->fid, fid);  // ids are never reused
}

// Text drawing leaves its font selected in the drawable's DC for the next
// string; freeing the font must still release it, and the next text must
// take whatever font its context names.
TEST_F(FontsTest, AFontLeftSelectedByTextIsStillReleasedWhenFreed) {
    Pixmap p = make_canvas(200, 40);
    XFontStruct* big = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--24-*");
    ASSERT_NE(big, nullptr);
    // Kept here because the table entry goes away with the font, and the handle is tested
    // afterwards.
    const HFONT big_gdi = layer().fonts.at(big->fid).gdi_font;
    XSetFont(display, gc, big->fid);
    ASSERT_EQ(XDrawString(display, p, gc, 2, 30, "HH", 2), 1);
    EXPECT_EQ(record(p).font, big_gdi);
    const int big_ink = box_where(p, [](uint32_t v) { return v != 0; }).height();

    EXPECT_EQ(XFreeFont(display, big), 1);
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(big_gdi), 0u) << "the GDI font is deleted, not kept by the DC";
    EXPECT_EQ(record(p).font, nullptr);

    XFontStruct* small = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--10-*");
    ASSERT_NE(small, nullptr);
    XSetFont(display, gc, small->fid);
    // Wipes the 24 pixel text, or the next box would measure both strings together.
    fill(p, 0);
    ASSERT_EQ(XDrawString(display, p, gc, 2, 30, "HH", 2), 1);
    EXPECT_EQ(record(p).font, layer().fonts.at(small->fid).gdi_font);
    const int small_ink = box_where(p, [](uint32_t v) { return v != 0; }).height();
    EXPECT_GT(small_ink, 0);
    EXPECT_LT(small_ink, big_ink);
    XFreeFont(display, small);
}

TEST_F(FontsTest, TextWidthMeasuresCharactersNotBytes) {
    XFontStruct* font = XLoadQueryFont(display, "-misc-sans-medium-r-normal--18-*");
    ASSERT_NE(font, nullptr);
    auto gdi_width = [&](const wchar_t* text) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, layer().fonts.at(font->fid).gdi_font);
        SIZE s{};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &s);
        SelectObject(dc, old);
        DeleteDC(dc);
        return static_cast<int>(s.cx);
    };
    // The two bytes are the UTF-8 form of one character, so the width is that of a single glyph;
    // read byte by byte they would measure as the two characters on the next line.
    EXPECT_EQ(XTextWidth(font, "\xc3\xa9", 2), gdi_width(L"\u00e9"));
    EXPECT_NE(XTextWidth(font, "\xc3\xa9", 2), gdi_width(L"\u00c3\u00a9"));
    // The length counts bytes and rules over the terminator: 3 of "Watts" measures "Wat".
    EXPECT_EQ(XTextWidth(font, "Watts", 3), gdi_width(L"Wat"));
    EXPECT_GT(XTextWidth(font, "W", 1), 0);
    EXPECT_EQ(XTextWidth(font, "W", 0), 0);
    EXPECT_EQ(XTextWidth(font, nullptr, 3), 0);
    EXPECT_EQ(XTextWidth(nullptr, "W", 1), 0);

    XFontStruct copy = *font;  // an unregistered record is estimated
    // No font is registered under this id, so nothing can be measured and each of the four
    // characters counts as max_bounds.width.
    copy.fid = 9999;
    EXPECT_EQ(XTextWidth(&copy, "abcd", 4), 4 * font->max_bounds.width);
}

TEST_F(FontsTest, StringsSitOnTheirBaselineAndLeaveTheBackground) {
    XFontStruct* font = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--20-*");
    ASSERT_NE(font, nullptr);
    Pixmap p = make_canvas(120, 40);
    fill(p, 0xFFFFFF);
    XSetForeground(display, gc, 0x000000);  // the default context's own foreground
    XSetFont(display, gc, font->fid);
    const int x = 5, baseline = 28;
    ASSERT_EQ(XDrawString(display, p, nullptr, x, baseline, "HHH", 3), 1);

    // Smoothed edges blend into shades between black and white, so ink is whatever is not pure
    // white.
    PixelBox ink = box_where(p, [](uint32_t v) { return v != 0xFFFFFF; });
    ASSERT_GT(ink.count, 0);
    EXPECT_GT(box_of(p, 0x000000).count, 0);  // black text
    EXPECT_GE(ink.left, x);
    EXPECT_LE(ink.right, x + XTextWidth(font, "HHH", 3));
    EXPECT_GE(ink.top, baseline - font->ascent);
    EXPECT_LE(ink.bottom, baseline);      // capitals end just above the baseline
    EXPECT_GE(ink.bottom, baseline - 2);
    // Everything outside the ink box is white, which makes 4800 minus the box area; a higher count
    // means white also shows inside the box, between and around the strokes.
    EXPECT_GT(box_of(p, 0xFFFFFF).count, 120 * 40 - (ink.width() * ink.height()));

    // The image string does not paint the context's background either.
    Pixmap q = make_canvas(120, 40);
    fill(q, 0xFF0000);
    XSetForeground(display, gc, 0x0000FF);
    XSetBackground(display, gc, 0x00FF00);
    // Xlib normally fills the text's rectangle with the background colour here; this layer leaves
    // the pixmap showing through, so no green may appear. The space in "H H" guarantees a gap
    // where red must survive.
    ASSERT_EQ(XDrawImageString(display, q, gc, x, baseline, "H H", 3), 1);
    EXPECT_EQ(box_of(q, 0x00FF00).count, 0);
    EXPECT_GT(box_of(q, 0x0000FF).count, 0);
    PixelBox text = box_where(q, [](uint32_t v) { return v != 0xFF0000; });
    int red_inside = 0;
    for (int yy = text.top; yy <= text.bottom; ++yy)
        for (int xx = text.left; xx <= text.right; ++xx) red_inside += px(q, xx, yy) == 0xFF0000;
    EXPECT_GT(red_inside, 0);  // between the glyphs

    // A negative length, null text or a zero drawable returns 0. A zero length succeeds with 1 and
    // draws nothing, leaving all 20 x 20 = 400 pixels at 0.
    EXPECT_EQ(XDrawString(display, q, gc, x, baseline, "H", -1), 0);
    EXPECT_EQ(XDrawString(display, q, gc, x, baseline, nullptr, 1), 0);
    EXPECT_EQ(XDrawString(display, 0, gc, x, baseline, "H", 1), 0);
    Pixmap r = make_canvas(20, 20);
    EXPECT_EQ(XDrawString(display, r, gc, 2, 15, "H", 0), 1);
    EXPECT_EQ(box_of(r, 0).count, 400);
}

}  // namespace
