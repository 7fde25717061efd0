// Graphics contexts: the setters only store; drawing applies the record later.
#include "x11_win32/internal.hpp"

#include <algorithm>

// The new record starts from _XGC's own defaults, and values overrides just the members whose bits
// are in valuemask. The drawable is ignored, so a context isn't tied to the one it was created
// for.
GC XCreateGC(Display* display, Drawable, unsigned long valuemask, XGCValues* values) {
    Lock lock(layer().mu);
    // The layer owns the record through a unique_ptr, so the handle returned stays valid while the
    // vector grows, until XFreeGC erases it.
    layer().gcs.push_back(std::make_unique<_XGC>());
    GC gc = layer().gcs.back().get();
    // XChangeGC takes layer().mu again while it is held here, so that mutex must allow the same
    // thread to lock it twice.
    if (values && valuemask) XChangeGC(display, gc, valuemask, values);
    return gc;
}

int XChangeGC(Display*, GC gc, unsigned long valuemask, XGCValues* values) {
    Lock lock(layer().mu);
    if (!gc || !values) return 0;
    // Bits without a member here (plane mask, fill, tile, stipple, subwindow
    // mode, exposures, dashes) are accepted and ignored.
    if (valuemask & GCFunction) gc->function = values->function;
    if (valuemask & GCForeground) gc->foreground = values->foreground;
    if (valuemask & GCBackground) gc->background = values->background;
    if (valuemask & GCLineWidth) gc->line_width = values->line_width;
    if (valuemask & GCLineStyle) gc->line_style = values->line_style;
    if (valuemask & GCCapStyle) gc->cap_style = values->cap_style;
    if (valuemask & GCJoinStyle) gc->join_style = values->join_style;
    if (valuemask & GCFont) gc->font = values->font;
    if (valuemask & GCClipXOrigin) gc->clip_x_origin = values->clip_x_origin;
    if (valuemask & GCClipYOrigin) gc->clip_y_origin = values->clip_y_origin;
    // A mask and a rectangle list replace each other: the flag is cleared even for a mask of None,
    // which leaves the context unclipped.
    if (valuemask & GCClipMask) {
        gc->clip_mask = values->clip_mask;
        gc->has_clip_rects = false;
    }
    if (valuemask & GCArcMode) gc->arc_mode = values->arc_mode;
    return 1;
}

// Compares addresses without dereferencing gc, so a freed or foreign handle can be asked about.
bool x11_win32::gc_known(GC gc) {
    Lock lock(layer().mu);
    return std::any_of(layer().gcs.begin(), layer().gcs.end(), [gc](const auto& owned) { return owned.get() == gc; });
}

// Null stands for the display's default context. The result is still null when there is no display
// or its default was freed, so callers must check, as XPutImage does.
GC x11_win32::resolve_gc(GC gc) {
    Lock lock(layer().mu);
    if (gc) return gc;
    return layer().display ? layer().display->default_gc : nullptr;
}

// Returns 0 for null or for a handle the layer doesn't own, such as one already freed.
int XFreeGC(Display*, GC gc) {
    Lock lock(layer().mu);
    auto it = std::find_if(layer().gcs.begin(), layer().gcs.end(), [gc](const auto& owned) { return owned.get() == gc; });
    if (!gc || it == layer().gcs.end()) return 0;
    // Cleared before the record goes, otherwise resolve_gc would hand out a dangling default.
    if (layer().display && layer().display->default_gc == gc) layer().display->default_gc = nullptr;
    layer().gcs.erase(it);
    return 1;
}

// Like the setters below, it reports 1 even for a null gc, where XChangeGC returns 0.
int XSetForeground(Display*, GC gc, unsigned long foreground) {
    Lock lock(layer().mu);
    if (gc) gc->foreground = foreground;
    return 1;
}

int XSetBackground(Display*, GC gc, unsigned long background) {
    Lock lock(layer().mu);
    if (gc) gc->background = background;
    return 1;
}

int XSetFont(Display*, GC gc, Font font) {
    Lock lock(layer().mu);
    if (gc) gc->font = font;
    return 1;
}

int XSetLineAttributes(Display*, GC gc, unsigned int line_width, int line_style, int cap_style,
                       int join_style) {
    Lock lock(layer().mu);
    if (!gc) return 1;
    gc->line_width = static_cast<int>(line_width);
    gc->line_style = line_style;
    gc->cap_style = cap_style;
    gc->join_style = join_style;
    return 1;
}

int XSetFunction(Display*, GC gc, int function) {
    Lock lock(layer().mu);
    if (gc) gc->function = function;
    return 1;
}

int XSetClipMask(Display*, GC gc, Pixmap pixmap) {
    Lock lock(layer().mu);
    if (!gc) return 1;
    gc->clip_mask = pixmap;
    gc->has_clip_rects = false;
    return 1;
}

int XSetClipOrigin(Display*, GC gc, int clip_x_origin, int clip_y_origin) {
    Lock lock(layer().mu);
    if (!gc) return 1;
    gc->clip_x_origin = clip_x_origin;
    gc->clip_y_origin = clip_y_origin;
    return 1;
}

// Copies the rectangles, so the caller keeps its array; the ordering hint is ignored.
int XSetClipRectangles(Display*, GC gc, int clip_x_origin, int clip_y_origin, XRectangle* rectangles,
                       int n, int) {
    Lock lock(layer().mu);
    if (!gc) return 1;
    gc->clip_mask = None;
    gc->clip_x_origin = clip_x_origin;
    gc->clip_y_origin = clip_y_origin;
    // A negative count or a missing array is taken as an empty list rather
    // than read out of bounds.
    if (rectangles && n > 0)
        gc->clip_rects.assign(rectangles, rectangles + n);
    else
        gc->clip_rects.clear();
    // Set for an empty list too: XPutImage tests this flag, not the list's size, to choose its
    // clipped path.
    gc->has_clip_rects = true;
    return 1;
}
