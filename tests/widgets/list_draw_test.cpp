// List view drawing read back from an Xvfb window: selection fill, report
// header cells, grid lines, cell shortening and the disabled text colour.
#include <gtest/gtest.h>

#include <string>

#include "mosskit/widgets/list_view.hpp"
#include "tests/widgets/x_session.hpp"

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

TEST_F(ListDraw, ReportHeaderCells) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    TListView l = sample_table(3);
    l.draw();
    Pixels p = grab(kX0, kY0, kW, kH);
    // Cell "TIME (s)" spans x0 + 92 .. x0 + 192, y0 + 1 .. y0 + 20 (classic, radius 6).
    int cx = kX0 + 92;
    EXPECT_EQ(p.rgb(cx + 80, kY0 + 10), kStyleBg);
    EXPECT_EQ(p.rgb(cx + 50, kY0 + 1), kStyleLine);   // top outline
    EXPECT_EQ(p.rgb(cx + 50, kY0 + 20), kStyleLine);  // bottom outline
    EXPECT_GT(p.count(kStyleText, cx + 5, kY0 + 2, cx + 60, kY0 + 20), 10);  // title
    EXPECT_EQ(p.rgb(kFreeX, kY0 + 10), kWhite);  // no header beyond the last column
}

TEST_F(ListDraw, CellsShortenedWithDots) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    XFontStruct* f = styles.styles[0].font;
    // Column A has room for 40 - 8 pixels: the longest start of the cell that
    // fits there together with "..".
    std::string cell = "abcdefghij";
    std::string dots_a = cell;
    while (XTextWidth(f, (dots_a + "..").c_str(), static_cast<int>(dots_a.size()) + 2) > 32)
        dots_a.pop_back();
    dots_a += "..";
    ASSERT_GE(dots_a.size(), 4u);
    TListView l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    l.columns = {{"A", 40}, {"B", 16}, {"C", 15}, {"D", 100}};
    l.rows = {{cell, "xyz", "q", "fits"}};
    l.selected = -1;
    l.draw();

    // The same texts drawn by hand, where the list would put them, in a pixmap.
    Pixmap ref = XCreatePixmap(display, window, kW, kH, MKXDefaultDepth(display, screen));
    XSetForeground(display, gc, MKXWhitePixel(display, screen));
    XFillRectangle(display, ref, gc, 0, 0, kW, kH);
    XSetForeground(display, gc, styles.styles[0].text_pixel);
    XSetFont(display, gc, f->fid);
    int base = 22 + (18 + f->ascent - f->descent) / 2;
    XDrawString(display, ref, gc, 2 + 5, base, dots_a.c_str(), static_cast<int>(dots_a.size()));
    XDrawString(display, ref, gc, 2 + 40 + 5, base, "..", 2);
    XDrawString(display, ref, gc, 2 + 71 + 5, base, "fits", 4);
    Pixels want = read_pixels(display, ref, 0, 22, 200, 18);
    XFreePixmap(display, ref);

    Pixels got = grab(kX0, kY0 + 22, 200, 18);
    ASSERT_EQ(got.data.size(), want.data.size());
    int text_pixels = 0;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 200; ++x) {
            bool want_text = want.rgb(x, 22 + y) == kStyleText;
            EXPECT_EQ(got.rgb(kX0 + x, kY0 + 22 + y) == kStyleText, want_text) << x << "," << y;
            text_pixels += want_text;
        }
    }
    EXPECT_GT(text_pixels, 20);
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
