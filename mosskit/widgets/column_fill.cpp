#include "mosskit/widgets/column_fill.hpp"

#include <algorithm>

namespace {

int bottom(const XRectangle& r) { return r.y + r.height; }  // exclusive

// r joins the last rectangle when it continues it to the right on the same rows.
void add(std::vector<XRectangle>& rects, const XRectangle& r) {
    if (r.width == 0 || r.height == 0) return;
    if (!rects.empty()) {
        XRectangle& last = rects.back();
        if (last.x + last.width == r.x && last.y == r.y && last.height == r.height) {
            last.width = static_cast<unsigned short>(last.width + r.width);
            return;
        }
    }
    rects.push_back(r);
}

}  // namespace

std::vector<XRectangle> mk_column_rectangles(const std::vector<XRectangle>& columns) {
    std::vector<XRectangle> bands, above, below;
    for (std::size_t i = 0; i < columns.size();) {
        // The band common to the run stays at least half as tall as its
        // first column (two rows: a flat line's), else the run ends.
        int top = columns[i].y, end = bottom(columns[i]);
        const int least = std::max(2, (end - top) / 2);
        std::size_t k = i + 1;
        for (; k < columns.size() && columns[k].x == columns[k - 1].x + 1; ++k) {
            const int t = std::max(top, static_cast<int>(columns[k].y)), e = std::min(end, bottom(columns[k]));
            if (e - t < least) break;
            top = t;
            end = e;
        }
        bands.push_back(XRectangle{columns[i].x, static_cast<short>(top),
                                   static_cast<unsigned short>(columns[k - 1].x + 1 - columns[i].x),
                                   static_cast<unsigned short>(end - top)});
        for (std::size_t c = i; c < k; ++c) {
            const XRectangle& col = columns[c];
            add(above, XRectangle{col.x, col.y, 1, static_cast<unsigned short>(top - col.y)});
            add(below, XRectangle{col.x, static_cast<short>(end), 1, static_cast<unsigned short>(bottom(col) - end)});
        }
        i = k;
    }
    bands.insert(bands.end(), above.begin(), above.end());
    bands.insert(bands.end(), below.begin(), below.end());
    return bands;
}
