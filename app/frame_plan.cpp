/*
 * Works out by rectangle arithmetic what a partial frame must repaint. Boxes of marked widgets are
 * clipped and merged into damage, and widgets are then tested for pixels in it that stay visible.
 * A widget's index is both its mark's number and its place in the drawing order, so places must be
 * listed in that order. Nothing is kept between calls.
 */
#include "app/frame_plan.hpp"

#include <algorithm>

#include "mosskit/draw/frame_clip.hpp"
#include "mosskit/widgets/widget_common.hpp"

namespace {

bool empty(const XRectangle& r) { return r.width == 0 || r.height == 0; }

bool inside(const XRectangle& r, const XRectangle& outer) {
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
           r.y + r.height <= outer.y + outer.height;
}

// Whether widget k's pixels inside part are all painted over again by an
// opaque widget drawn after it.
bool covered_later(const XRectangle& part, std::size_t k, const std::vector<WidgetPlace>& places) {
    // Only a single later fill holding the whole part counts. Two fills that cover it jointly do
    // not, which costs an extra draw but loses no pixels.
    for (std::size_t j = k + 1; j < places.size(); ++j)
        if (places[j].opaque && inside(part, places[j].fill)) return true;
    return false;
}

}  // namespace

std::vector<XRectangle> marked_boxes(const Marks& marks, const std::vector<WidgetPlace>& places) {
    std::vector<XRectangle> boxes;
    for (std::size_t k = 0; k < places.size(); ++k)
        if (marks.has(static_cast<Mark>(k))) boxes.push_back(places[k].box);
    return boxes;
}

std::vector<XRectangle> damage_of(const std::vector<XRectangle>& changed, int width, int height) {
    const XRectangle window{0, 0, static_cast<unsigned short>(std::max(width, 0)),
                            static_cast<unsigned short>(std::max(height, 0))};
    std::vector<XRectangle> rects;
    for (const XRectangle& box : changed) {
        XRectangle r = xf::intersection(box, window);
        if (empty(r)) continue;
        // Merged with every rectangle it meets, again until it meets none.
        for (bool merged = true; merged;) {
            merged = false;
            for (auto it = rects.begin(); it != rects.end(); ++it) {
                if (!xf::intersects(*it, r)) continue;
                // Growing r can make it meet rectangles already passed over, so the scan restarts.
                // With spans 0-10 and 20-30 held, 8-22 first becomes 0-22, then 0-30. The erase
                // also invalidates the iterator, hence the break.
                r = xf::bounding(*it, r);
                rects.erase(it);
                merged = true;
                break;
            }
        }
        rects.push_back(r);
    }
    return rects;
}

std::vector<bool> widgets_to_draw(const std::vector<XRectangle>& damage, const std::vector<WidgetPlace>& places) {
    std::vector<bool> draw(places.size(), false);
    for (std::size_t k = 0; k < places.size(); ++k) {
        std::vector<XRectangle> reach = places[k].reach;
        reach.push_back(places[k].box);
        for (const XRectangle& d : damage)
            for (const XRectangle& r : reach) {
                const XRectangle part = xf::intersection(d, r);
                if (!empty(part) && !covered_later(part, k, places)) draw[k] = true;
            }
    }
    return draw;
}

std::vector<XRectangle> uncovered(const std::vector<XRectangle>& rects, const std::vector<XRectangle>& covers) {
    std::vector<XRectangle> left = rects;
    // Each cover cuts what the earlier ones left.
    for (const XRectangle& c : covers) {
        std::vector<XRectangle> next;
        for (const XRectangle& r : left) {
            const XRectangle cut = xf::intersection(r, c);
            if (empty(cut)) {
                next.push_back(r);
                continue;
            }
            // What is left of r around the cut: the rows above and below it,
            // then the parts of its rows left and right of it.
            const int r_right = r.x + r.width, r_bottom = r.y + r.height;
            const int c_right = cut.x + cut.width, c_bottom = cut.y + cut.height;
            // Strips without area are dropped. A 10x10 rectangle with a 4x4 cut at (3,3) leaves
            // two 10x3 strips and two 3x4 ones, 84 pixels in all, none counted twice.
            auto keep = [&](int x0, int y0, int x1, int y1) {
                if (x1 > x0 && y1 > y0) next.push_back(mk_clip_box(x0, y0, x1, y1));
            };
            keep(r.x, r.y, r_right, cut.y);
            keep(r.x, c_bottom, r_right, r_bottom);
            keep(r.x, cut.y, cut.x, c_bottom);
            keep(c_right, cut.y, r_right, c_bottom);
        }
        left = std::move(next);
    }
    return left;
}
