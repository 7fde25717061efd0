// List view drawing read back from an Xvfb window: selection fill, report
// header cells and their padding, grid lines, cells cut with "…", right-aligned
// numbers and the disabled text colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mosskit/widgets/list_view.hpp"
#include "tests/widgets/widget_window.hpp"

namespace {

using namespace mktest;

constexpr int kX0 = 20, kY0 = 300, kW = 920, kH = 230;
constexpr Srgb kSelection{180, 205, 240};
constexpr Srgb kGrid{215, 215, 215};

class ListDraw : public XWidgetTest {
protected:
    // The application's sample table: four columns, n rows.
    TListView sample_table(int n) {
        TListView l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
        l.columns.clear();
        l.add_column("SAMPLE", 90);
        l.add_column("TIME (s)", 100);
        l.add_column("WATTS", 110);
        l.add_column("BAR", 600);
        l.rows.clear();
        for (int i = 0; i < n; ++i)
            l.rows.push_back({std::to_string(i), std::to_string(i), "12.5", "####----"});
        return l;
    }
    static int row_top(int i) { return kY0 + 20 + 2 + i * 18; }
    // Right of the last column (2 + 900 pixels): nothing but fill, selection and grid.
    static constexpr int kFreeX = kX0 + 910;
};

TEST_F(ListDraw, SelectedRowFilled) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l = sample_table(20);
    l.selected = 2;
    l.draw();
    Pixels p = grab(kX0, kY0, kW, kH);
    EXPECT_EQ(p.rgb(kFreeX, row_top(2) + 5), kSelection);
    EXPECT_EQ(p.rgb(kX0 + 2, row_top(2) + 5), kSelection);
    EXPECT_EQ(p.rgb(kX0 + kW - 3, row_top(2) + 5), kSelection);
    EXPECT_EQ(p.rgb(kFreeX, row_top(1) + 5), kWhite);
    EXPECT_EQ(p.rgb(kFreeX, row_top(3) + 5), kWhite);
    EXPECT_EQ(p.rgb(kFreeX, row_top(3) + 18), kGrid);  // line under row 3
    EXPECT_EQ(p.rgb(kFreeX, row_top(2)), kSelection);   // row 2's fill covers the line above it
    EXPECT_EQ(p.rgb(kX0, kY0 + 100), kStyleLine);       // frame
    EXPECT_EQ(p.rgb(kX0 + kW - 1, kY0 + 100), kStyleLine);
}

TEST_F(ListDraw, ElevenRowsShown) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l = sample_table(20);
    l.selected = 10;
    l.draw();
    EXPECT_EQ(grab(kX0, kY0, kW, kH).rgb(kFreeX, row_top(10) + 5), kSelection);
    l.selected = 11;  // the twelfth row is not drawn
    l.draw();
    Pixels p = grab(kX0, kY0, kW, kH);
    EXPECT_EQ(p.count(kSelection), 0);
    EXPECT_EQ(p.rgb(kFreeX, row_top(11) + 4), kWhite);
    l.top = 5;  // scrolled: row 11 is the seventh shown
    l.draw();
    EXPECT_EQ(grab(kX0, kY0, kW, kH).rgb(kFreeX, row_top(6) + 5), kSelection);
}

// A day of rows, formatted when asked for.
struct DayRows : TListRows {
    mutable std::vector<int> asked;
    int count() const override { return 86400; }
    std::vector<std::string> row(int index) const override {
        asked.push_back(index);
        return {std::to_string(index), "", "12.5", "####"};
    }
};

TEST_F(ListDraw, ARowSourceIsAskedOnlyForTheRowsDrawn) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l = sample_table(0);
    DayRows day;
    l.row_source = &day;
    l.top = l.last_top();
    l.selected = 86399;
    l.draw();
    std::vector<int> expected;
    for (int i = 86389; i < 86400; ++i) expected.push_back(i);
    EXPECT_EQ(day.asked, expected);
    Pixels p = grab(kX0, kY0, kW, kH);
    EXPECT_EQ(p.rgb(kFreeX, row_top(10) + 5), kSelection);  // the newest row, last in view
    EXPECT_GT(p.count(kStyleText, kX0 + 2, row_top(10), kX0 + 92, row_top(11)), 10);  // "86399"
}

TEST_F(ListDraw, ReportHeaderCells) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l = sample_table(3);
    l.draw();
    Pixels p = grab(kX0, kY0, kW, kH);
    // Column "TIME (s)" spans x0 + 92 .. x0 + 192; its cell x0 + 93 .. x0 + 190
    // and y0 + 1 .. y0 + 20 (classic, radius 6), two pixels clear of the next.
    int cx = kX0 + 92;
    EXPECT_EQ(p.rgb(cx + 80, kY0 + 10), kStyleBg);
    EXPECT_EQ(p.rgb(cx + 50, kY0 + 1), kStyleLine);   // top outline
    EXPECT_EQ(p.rgb(cx + 50, kY0 + 20), kStyleLine);  // bottom outline
    EXPECT_EQ(p.rgb(cx + 1, kY0 + 10), kStyleLine);   // left outline
    EXPECT_EQ(p.rgb(cx + 98, kY0 + 10), kStyleLine);  // right outline
    for (int gap : {cx + 99, cx + 100}) {            // between it and "WATTS"
        SCOPED_TRACE(gap);
        EXPECT_EQ(p.count(kWhite, gap, kY0 + 1, gap + 1, kY0 + 21), 20);
    }
    EXPECT_GT(p.count(kStyleText, cx + 7, kY0 + 2, cx + 60, kY0 + 20), 10);  // title
    EXPECT_EQ(p.rgb(kFreeX, kY0 + 10), kWhite);  // no header beyond the last column
}

// Every title keeps at least 4 pixels between itself and its cell's outline
// on every row, beside the rounded corners too, however long it is; one that
// does not fit ends in "…" and nothing of it reaches the next cell.
TEST_F(ListDraw, HeaderTitlesKeepTheirPadding) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    l.columns = {{"SAMPLE", 90}, {"A TITLE FAR TOO LONG", 70}, {"WATTS", 80, true}, {"MMMMMM", 58}};
    l.rows.clear();
    l.draw();
    Pixels p = grab(kX0, kY0, kW, kH);
    int x = kX0 + 2;
    for (const TListView::TListColumn& c : l.columns) {
        SCOPED_TRACE(c.title);
        EXPECT_GT(p.count(kStyleText, x, kY0, x + c.width, kY0 + 21), 10);
        for (int y = kY0; y <= kY0 + 21; ++y) {
            for (int tx = x; tx < x + c.width; ++tx) {
                if (p.rgb(tx, y) != kStyleText) continue;
                EXPECT_EQ(p.count(kStyleLine, tx - 4, y, tx + 5, y + 1), 0) << "text at " << tx << "," << y;
            }
        }
        x += c.width;
    }
    // The long title is cut: its text reaches into the last 8 pixels of its
    // room, where the whole title would have gone on past the cell.
    const int long_right = kX0 + 2 + 90 + 70 - 2;
    EXPECT_GT(p.count(kStyleText, long_right - 13, kY0 + 2, long_right - 5, kY0 + 20), 0);
    // The right-aligned title ends at its padding.
    const int watts_right = kX0 + 2 + 90 + 70 + 80 - 2;
    EXPECT_GT(p.count(kStyleText, watts_right - 8, kY0 + 2, watts_right - 5, kY0 + 20), 0);
}

struct RefText {
    int x;  // relative to the list's origin; y is the baseline
    int y;
    std::string text;
};

// The longest start p of text with p + "…" at most limit pixels wide, plus "…";
// the text itself when it fits.
std::string cut(MKXFont* f, std::string text, int limit) {
    auto width = [f](const std::string& s) { return MKXTextWidth(f, s.c_str(), static_cast<int>(s.size())); };
    if (width(text) <= limit) return text;
    while (!text.empty() && width(text + "\u2026") > limit) text.pop_back();
    return text + "\u2026";
}
int width_of(MKXFont* f, const std::string& s) { return MKXTextWidth(f, s.c_str(), static_cast<int>(s.size())); }

// Text pixels of the list's area (x, y, w, h) (relative to its origin) match
// the given texts drawn by hand into a pixmap with the same font and colour.
void expect_same_text(Display* d, Window win, GC gc, const SStyle& style, int x,
                      int y, int w, int h, const std::vector<RefText>& texts) {
    Pixmap ref = XCreatePixmap(d, win, kW, kH, MKXDefaultDepth(d, MKXDefaultScreen(d)));
    XSetForeground(d, gc, MKXWhitePixel(d, MKXDefaultScreen(d)));
    XFillRectangle(d, ref, gc, 0, 0, kW, kH);
    XSetForeground(d, gc, style.text_pixel);
    for (const RefText& r : texts)
        MKXDrawText(d, ref, gc, style.font, r.x, r.y, r.text.c_str(), static_cast<int>(r.text.size()), nullptr);
    Pixels want = read_pixels(d, ref, x, y, w, h);
    XFreePixmap(d, ref);
    Pixels got = read_pixels(d, win, kX0 + x, kY0 + y, w, h);
    ASSERT_EQ(got.px.size(), want.px.size());
    int text_pixels = 0, mismatches = 0;
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            bool want_text = want.rgb(x + px, y + py) == kStyleText;
            bool got_text = got.rgb(kX0 + x + px, kY0 + y + py) == kStyleText;
            text_pixels += want_text;
            mismatches += want_text != got_text;
        }
    }
    EXPECT_GT(text_pixels, 20);
    EXPECT_EQ(mismatches, 0);
}

// Cells are cut with "…" to the room their column's title has: 7 pixels in
// from either side here (the header cell's inset and outline, 1 pixel where
// its corner of radius 6 curves in at the text's top row, the padding of 4);
// a right-aligned column's texts end there.
TEST_F(ListDraw, CellsCutWithAnEllipsisAndNumbersRightAligned) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    MKXFont* f = styles.styles[0].font;
    const std::string cell = "abcdefghijklmnop";
    const int room_a = 60 - 14;
    const std::string cut_a = cut(f, cell, room_a);
    ASSERT_GT(cut_a.size(), 4u);
    ASSERT_LT(cut_a.size(), cell.size());
    const std::string cut_n = cut(f, "123456789012345", 50 - 14);
    TListView l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    l.columns = {{"A", 60}, {"N", 50, true}, {"W", 100, true}, {"D", 100}};
    l.rows = {{cell, "123456789012345", "12.5", "fits"}};
    l.selected = -1;
    l.draw();
    int base = 22 + (18 + f->ascent - f->descent) / 2;
    expect_same_text(display, window, gc, styles.styles[0], 0, 22, 320, 18,
                     {{2 + 7, base, cut_a},
                      {2 + 60 + 50 - 7 - width_of(f, cut_n), base, cut_n},
                      {2 + 110 + 100 - 7 - width_of(f, "12.5"), base, "12.5"},
                      {2 + 210 + 7, base, "fits"}});
}

TEST_F(ListDraw, IconCaptionsShortenedAndCentred) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    MKXFont* f = styles.styles[0].font;
    std::string wide = "abcdefghijkl";  // 69 pixels or wider
    ASSERT_GE(MKXTextWidth(f, wide.c_str(), static_cast<int>(wide.size())), 69);
    std::string shown = cut(f, wide, 68);  // narrower than 69
    TListView l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    l.view_mode = 0;
    l.rows = {{wide}, {"f1"}};
    l.selected = -1;
    l.draw();
    auto centred = [f](int ox, const std::string& s) {
        return ox + mk_half_down(74 - MKXTextWidth(f, s.c_str(), static_cast<int>(s.size())));
    };
    int base = 4 + 40 + mk_half_down(f->ascent - f->descent + 22);
    expect_same_text(display, window, gc, styles.styles[0], 0, 42, 2 * 78 + 4, 24,
                     {{centred(4, shown), base, shown}, {centred(78 + 4, "f1"), base, "f1"}});
}

TEST_F(ListDraw, DisabledText) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l = sample_table(5);
    l.enabled = false;
    l.draw();
    Pixels p = grab(kX0, kY0, kW, kH);
    EXPECT_GT(p.count(Srgb{140, 140, 140}, kX0, kY0 + 22, kX0 + kW, kY0 + kH), 20);
    EXPECT_GT(p.count(Srgb{140, 140, 140}, kX0, kY0, kX0 + kW, kY0 + 20), 10);  // titles too
    EXPECT_EQ(p.count(kStyleText), 0);
    EXPECT_EQ(p.rgb(kX0 + 92 + 80, kY0 + 10), kStyleBg);  // header boxes keep the style
}

TEST_F(ListDraw, IconGrid) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    l.view_mode = 0;
    l.rows.clear();
    for (int i = 0; i < 14; ++i) l.rows.push_back({"f" + std::to_string(i)});
    l.selected = 12;  // second line, second column
    l.draw();
    Pixels p = grab(kX0, kY0, kW, kH);
    int ox = kX0 + 78 + 4, oy = kY0 + 66 + 4;
    EXPECT_EQ(p.rgb(ox + 2, oy + 2), kSelection);
    EXPECT_EQ(p.rgb(ox + 37, oy + 20), kStyleBg);  // icon box
    EXPECT_EQ(p.rgb(kX0 + 11 * 78 + 10, kY0 + 30), kWhite);  // only 11 per line
    EXPECT_GT(p.count(kStyleText, kX0 + 10 * 78 + 4, kY0 + 44, kX0 + 11 * 78 + 4, kY0 + 70), 0);
}

}  // namespace
