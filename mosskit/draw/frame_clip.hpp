// Clipping to the open frame's rectangles: a partial frame restores the
// background inside a few rectangles and draws again only there, so every
// drawing call of a widget stays inside them.
#pragma once

#include <vector>

#include "x11_win32/mkx.h"

namespace xf {

// The common part of two rectangles; width or height 0 when they do not meet.
XRectangle intersection(const XRectangle& a, const XRectangle& b);
bool intersects(const XRectangle& a, const XRectangle& b);
// The smallest rectangle holding both; an empty one holds nothing.
XRectangle bounding(const XRectangle& a, const XRectangle& b);

// The parts of box that the open frame draws: box itself when no frame is
// open or the frame draws everything; none when box lies outside its clip.
std::vector<XRectangle> frame_parts(const XRectangle& box);

// The open frame's rectangles that box meets, whole; box itself when no
// frame is open or the frame draws everything.
std::vector<XRectangle> frame_rects_meeting(const XRectangle& box);

// Whether a frame is open that draws only inside its clip.
bool frame_clips();

// Whether the open frame draws any pixel of box.
bool frame_draws(const XRectangle& box);

// Clips gc to box as far as the open frame draws (box null: to the frame's
// rectangles alone; no clip at all when neither clips).
void clip_gc_to_frame(Display* display, GC gc, const XRectangle* box);

}  // namespace xf
