/*
 * Limits boxes and graphics contexts to what the open card frame draws. The frame queries go
 * through open_clip, which turns both "no frame" and "a frame with an empty clip list" into null,
 * meaning no restriction. From there they intersect the box with each clip rectangle. The clip is
 * looked up again at each call, so an answer holds only while the same frame stays open with the
 * same clip.
 */
#include "mosskit/draw/frame_clip.hpp"

#include <algorithm>
#include <iterator>

#include "mosskit/draw/card_frame.hpp"

namespace xf {

namespace {

bool empty(const XRectangle& r) { return r.width == 0 || r.height == 0; }

// The open frame's clip, or null when it draws everything.
const std::vector<XRectangle>* open_clip() {
    const CardFrame* frame = open_card_frame();
    return frame && !frame->clip.empty() ? &frame->clip : nullptr;
}

}  // namespace

XRectangle intersection(const XRectangle& a, const XRectangle& b) {
    const int x0 = std::max<int>(a.x, b.x), y0 = std::max<int>(a.y, b.y);
    // The sums are computed as int, so a right or bottom edge beyond the range of short does not
    // wrap. Edges are exclusive: x 0 with width 10 and x 10 with width 5 give x0 = x1 = 10, which
    // counts as not meeting.
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return XRectangle{static_cast<short>(x0), static_cast<short>(y0), 0, 0};
    return XRectangle{static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
                      static_cast<unsigned short>(y1 - y0)};
}

bool intersects(const XRectangle& a, const XRectangle& b) { return !empty(intersection(a, b)); }

XRectangle bounding(const XRectangle& a, const XRectangle& b) {
    // An empty rectangle is skipped along with its position, so a union can be built up from a
    // zero rectangle without being stretched to the origin.
    if (empty(a)) return b;
    if (empty(b)) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return XRectangle{static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
                      static_cast<unsigned short>(y1 - y0)};
}

std::vector<XRectangle> frame_parts(const XRectangle& box) {
    const std::vector<XRectangle>* clip = open_clip();
    if (!clip) return empty(box) ? std::vector<XRectangle>{} : std::vector<XRectangle>{box};
    std::vector<XRectangle> parts;
    for (const XRectangle& r : *clip) {
        const XRectangle part = intersection(box, r);
        if (!empty(part)) parts.push_back(part);
    }
    return parts;
}

std::vector<XRectangle> frame_rects_meeting(const XRectangle& box) {
    const std::vector<XRectangle>* clip = open_clip();
    if (!clip) return empty(box) ? std::vector<XRectangle>{} : std::vector<XRectangle>{box};
    std::vector<XRectangle> met;
    std::copy_if(clip->begin(), clip->end(), std::back_inserter(met), [&](const XRectangle& r) { return intersects(box, r); });
    return met;
}

bool frame_clips() { return open_clip() != nullptr; }

bool frame_draws(const XRectangle& box) {
    const std::vector<XRectangle>* clip = open_clip();
    if (!clip) return !empty(box);
    return std::any_of(clip->begin(), clip->end(), [&](const XRectangle& r) { return intersects(box, r); });
}

void clip_gc_to_frame(Display* display, GC gc, const XRectangle* box) {
    const std::vector<XRectangle>* clip = open_clip();
    if (!clip && !box) {
        // The clip stays in the gc between calls, so one set for an earlier frame has to be
        // removed explicitly.
        XSetClipMask(display, gc, None);
        return;
    }
    std::vector<XRectangle> rects = box ? frame_parts(*box) : *clip;
    // No rectangle at all clips everything away, as it should.
    XSetClipRectangles(display, gc, 0, 0, rects.data(), static_cast<int>(rects.size()), Unsorted);
}

}  // namespace xf
