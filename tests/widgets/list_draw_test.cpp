// List view drawing read back from an Xvfb window: selection fill, report
// header cells, grid lines, cell shortening and the disabled text colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // Cell "TIME (s)" spans x0 + 92 .. x0 + 192, y0 + 1 .. y0 + 20 (classic, radius 6).
    int cx = kX0 + 92;
    EXPECT_EQ(p.rgb(cx + 80, kY0 + 10), kStyleBg);
    EXPECT_EQ(p.rgb(cx + 50, kY0 + 1), kStyleLine);   // top outline
    EXPECT_EQ(p.rgb(cx + 50, kY0 + 20), kStyleLine);  // bottom outline
    EXPECT_GT(p.count(kStyleText, cx + 5, kY0 + 2, cx + 60, kY0 + 20), 10);  // title
    EXPECT_EQ(p.rgb(kFreeX, kY0 + 10), kWhite);  // no header beyond the last column
}

struct RefText {
    int x;  // relative to the list's origin; y is the baseline
    int y;
    std::string text;
};

// The longest start p of text with p + ".." at most limit pixels wide, plus "..".
std::string with_dots(MKXFont* f, std::string text, int limit) {
    while (!text.empty() &&
           MKXTextWidth(f, (text + "..").c_str(), static_cast<int>(text.size()) + 2) > limit)
        text.pop_back();
    return text + "..";
}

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

TEST_F(ListDraw, CellsShortenedWithDots) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    MKXFont* f = styles.styles[0].font;
    std::string cell = "abcdefghij";
    std::string dots_a = with_dots(f, cell, 40 - 8);  // column A has room for 32 pixels
    ASSERT_GE(dots_a.size(), 4u);
    TListView l(display, screen, window, gc, &styles, kX0, kY0, kW, kH);
    l.columns = {{"A", 40}, {"B", 16}, {"C", 15}, {"D", 100}};
    l.rows = {{cell, "xyz", "q", "fits"}};
    l.selected = -1;
    l.draw();
    int base = 22 + (18 + f->ascent - f->descent) / 2;
    // B (room 8) shows just ".."; C (room 7) shows nothing.
    expect_same_text(display, window, gc, styles.styles[0], 0, 22, 200, 18,
                     {{2 + 5, base, dots_a}, {2 + 40 + 5, base, ".."}, {2 + 71 + 5, base, "fits"}});
}

TEST_F(ListDraw, IconCaptionsShortenedAndCentred) {
    ASSERT_NO_FATAL_FAILURE(add_default_style());
    MKXFont* f = styles.styles[0].font;
    std::string wide = "abcdefghijkl";  // 69 pixels or wider
    ASSERT_GE(MKXTextWidth(f, wide.c_str(), static_cast<int>(wide.size())), 69);
    std::string shown = with_dots(f, wide, 68);  // narrower than 69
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
