// A line of one-pixel columns filled as fewer rectangles: exactly the same
// pixels, each once, in far fewer rows of fill where the columns share rows.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "mosskit/widgets/column_fill.hpp"

namespace {

using Cells = std::map<std::pair<int, int>, int>;  // (x, y) -> times filled

Cells cells_of(const std::vector<XRectangle>& rects) {
    Cells cells;
    for (const XRectangle& r : rects)
        for (int x = r.x; x < r.x + r.width; ++x)
            for (int y = r.y; y < r.y + r.height; ++y) ++cells[{x, y}];
    return cells;
}

int rows_of(const std::vector<XRectangle>& rects) {
    int rows = 0;
    for (const XRectangle& r : rects) rows += r.height;
    return rows;
}

XRectangle column(int x, int top, int height) {
    return XRectangle{static_cast<short>(x), static_cast<short>(top), 1, static_cast<unsigned short>(height)};
}

TEST(ColumnFill, TheSamePixelsEachOnceInFewerRowsOfFill) {
    struct Case {
        const char* what;
        std::vector<XRectangle> columns;
        int at_most;  // rows of fill (a display fills a rectangle row by row)
    };
    std::vector<XRectangle> wave, flat, gappy, steps;
    for (int x = 0; x < 800; ++x) {
        // Every column spans nearly the whole range, a pixel or two off.
        wave.push_back(column(100 + x, 40 + (x * 7) % 3, 150 - (x * 5) % 4));
        flat.push_back(column(100 + x, 90, 2));
        if (x % 50 < 40) gappy.push_back(column(100 + x, 60 + x % 7, 20 + x % 11));
        steps.push_back(column(100 + x, 200 - x / 4, 2 + (x % 9 == 0 ? 3 : 0)));
    }
    const Case cases[] = {
        {"a wave spanning the range", wave, rows_of(wave) / 20},
        {"a flat line", flat, 2},
        {"runs broken by gaps", gappy, rows_of(gappy) / 2},
        {"a slope of short columns", steps, rows_of(steps)},
        {"one column", {column(5, 5, 9)}, 9},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<XRectangle> rects = mk_column_rectangles(c.columns);
        const Cells want = cells_of(c.columns), got = cells_of(rects);
        EXPECT_TRUE(got == want) << "the same pixels";
        for (const auto& [cell, times] : got) ASSERT_EQ(times, 1) << cell.first << "," << cell.second;
        EXPECT_LE(rows_of(rects), c.at_most);
    }
}

}  // namespace
