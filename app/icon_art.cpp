#include "app/icon_art.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The drawing lives on a 64 x 64 canvas, as in data/voltrace.svg.
constexpr double kCanvas = 64.0;
constexpr int kSubsamples = 4;  // per pixel and axis

struct Point {
    double x, y;
};

struct Polygon {
    std::vector<Point> points;
    uint32_t rgb;
};

// Rounded square: x and y from 4 to 60, corner radius 12.
constexpr double kSquareMin = 4, kSquareMax = 60, kSquareRadius = 12;
constexpr uint32_t kSquareRgb = 0x1D2733;

const Polygon& trace() {
    static const Polygon p{{{10, 52}, {10, 42}, {17, 37}, {23, 43}, {30, 33}, {37, 39},
                            {44, 28}, {54, 34}, {54, 52}},
                           0x2FAE6B};
    return p;
}

const Polygon& bolt() {
    static const Polygon p{{{40, 7}, {20, 35}, {31, 35}, {26, 57}, {46, 26}, {35, 26}, {44, 7}},
                           0xFFC233};
    return p;
}

bool in_square(Point p) {
    if (p.x < kSquareMin || p.x > kSquareMax || p.y < kSquareMin || p.y > kSquareMax) return false;
    // Distance into a corner's box, measured from the centre of its arc.
    double cx = std::clamp(p.x, kSquareMin + kSquareRadius, kSquareMax - kSquareRadius);
    double cy = std::clamp(p.y, kSquareMin + kSquareRadius, kSquareMax - kSquareRadius);
    double dx = p.x - cx, dy = p.y - cy;
    return dx * dx + dy * dy <= kSquareRadius * kSquareRadius;
}

// Even-odd test: for outlines that do not cross themselves it fills exactly
// what SVG's default nonzero rule fills.
bool in_polygon(const Polygon& poly, Point p) {
    bool inside = false;
    const auto& v = poly.points;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside;
}

// The colour of the topmost shape under p, or -1 outside every shape.
int64_t colour_at(Point p) {
    if (!in_square(p)) return -1;
    if (in_polygon(bolt(), p)) return bolt().rgb;
    if (in_polygon(trace(), p)) return trace().rgb;
    return kSquareRgb;
}

}  // namespace

std::vector<uint32_t> icon_pixels(int size) {
    std::vector<uint32_t> out(static_cast<std::size_t>(std::max(size, 0)) * std::max(size, 0));
    const double unit = kCanvas / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Average the covered subsamples: colour weighted by coverage,
            // alpha the covered share, so edges blend against any background.
            double r = 0, g = 0, b = 0;
            int covered = 0;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    Point p{(x + (sx + 0.5) / kSubsamples) * unit, (y + (sy + 0.5) / kSubsamples) * unit};
                    int64_t rgb = colour_at(p);
                    if (rgb < 0) continue;
                    ++covered;
                    r += (rgb >> 16) & 0xFF;
                    g += (rgb >> 8) & 0xFF;
                    b += rgb & 0xFF;
                }
            }
            if (!covered) continue;
            auto channel = [covered](double sum) { return static_cast<uint32_t>(std::lround(sum / covered)); };
            uint32_t alpha = static_cast<uint32_t>(
                std::lround(255.0 * covered / (kSubsamples * kSubsamples)));
            out[static_cast<std::size_t>(y) * size + x] =
                alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return out;
}

std::vector<unsigned long> icon_property(std::span<const int> sizes) {
    std::vector<unsigned long> data;
    for (int size : sizes) {
        data.push_back(static_cast<unsigned long>(size));
        data.push_back(static_cast<unsigned long>(size));
        for (uint32_t pixel : icon_pixels(size)) data.push_back(pixel);
    }
    return data;
}
