// Frames of the window: whole, or of what changed since the last one; and
// the retained scene, the back buffer they are drawn into, which also
// answers exposures by copying pixels back instead of redrawing widgets.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/marks.hpp"
#include "mosskit/runtime/screenshot.hpp"
#include "x11_win32/mkx.h"

namespace xf {

// What the last frame drew of one widget, for the next partial frame to
// draw it again as a whole frame would.
struct DrawnWidget {
    bool known = false;
    std::vector<XRectangle> cards;   // where its cards put pixels
    std::vector<XRectangle> cores;   // its cards' plain middles, filled whole
    std::uint64_t underlay_in = 0;   // the card frame's description before it, and after
    std::uint64_t underlay_out = 0;
};

struct RetainedScene {
    // The back buffer: frames are drawn here and the changed rectangles
    // copied to the window; 0 = none yet.
    Pixmap pixmap = 0;
    int width = 0;      // pixels
    int height = 0;
    bool valid = false;    // pixmap holds the last finished frame
    bool exposed = false;  // an Expose has arrived; the scene is kept from then on
    // Start-up: frames wait for the first Expose, which repaints the window
    // whatever was drawn before it, so the first frame is drawn only once.
    bool wait_for_expose = false;
    Window window = 0;     // the window the pixmap stands behind
    GC gc = nullptr;       // copies to and from the pixmap, without graphics exposures
    unsigned long background = 0;  // the window's background pixel
    std::array<DrawnWidget, kMarkCount> drawn{};
};

RetainedScene& retained_scene();

}  // namespace xf

// The retained scene as a whole copy of the window for the screenshot, or
// none while it does not hold the last frame. Called with the display lock
// held, from the service thread.
MkWindowCopy retained_window_copy();

// A rectangle as two corners, x0/y0 inside and x1/y1 past the edge (pixels).
struct CopyRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    friend bool operator==(const CopyRect&, const CopyRect&) = default;
};

// The part of the scene an exposure of (ex, ey, ew, eh) copies back, for a
// scene of width x height in the given render mode (1 dirty, 2 retained).
CopyRect exposure_copy_rect(int render_mode, int ex, int ey, int ew, int eh, int width, int height);

// Draws every widget and shows the whole frame, flushing once; nothing while
// the scene waits for the first Expose. In the immediate render mode (and
// before the first Expose, or while the window is not viewable) the widgets
// draw into the window over their cleared areas; otherwise into the scene.
void draw_all();

// Draws again what marks say changed and shows only that: the marked
// widgets' boxes, with every widget that reaches into them drawn there in
// order, pixel for pixel as draw_all would draw them. A whole frame where
// that cannot be done (no scene yet, a new size, immediate mode).
void draw_marked(const Marks& marks);

// The window's attributes as last asked of the server, kept until an event
// says they may have changed (a resize, a map or unmap, a new parent).
struct WindowShape {
    XWindowAttributes attrs{};
    Window window = 0;   // the window asked about
    bool known = false;  // attrs answer for window; false = ask again
};

WindowShape& window_shape();

// The window's attributes, asked of the server only when they may have
// changed; false when the window is gone.
bool current_window_attributes(XWindowAttributes& attrs);

// Frames drawn by draw_all and draw_marked since the start.
int& frame_count();

// Answers one Expose event with rectangle (ex, ey, ew, eh).
void on_expose(int ex, int ey, int ew, int eh);
