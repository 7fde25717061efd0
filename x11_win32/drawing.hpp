// Applying a graphics context to a drawable's memory device context for the
// length of one drawing call, and the arc geometry shared by the arc calls.
#pragma once

#include "x11_win32/internal.hpp"

namespace x11_win32 {

// What a drawing call paints: outlines take the null brush, and only text
// needs the context's font.
enum class Paint { fill, outline, text };

// What one drawing call changed in a device context; restores it when the
// call ends, normally or by exception. Only the font stays selected between
// calls (DrawableImpl::font): selecting a font costs more than drawing a
// line, and the next text call mostly wants the same one.
struct Applied {
    HPEN pen = nullptr;         // the layer's (kept_pens); null for text
    HBRUSH brush = nullptr;     // the layer's solid one, or the stock null brush for outlines; null for text
    HRGN region = nullptr;      // a clip region made for this call (a mask's), or null
    HGDIOBJ old_pen = nullptr;
    HGDIOBJ old_brush = nullptr;
    int old_rop = 0;            // 0 until the mix mode was set
    HDC hdc = nullptr;          // null in a moved-from record

    Applied() = default;
    Applied(Applied&& other) noexcept;
    Applied& operator=(Applied&&) = delete;
    ~Applied();
};

// Selects the context's pen, brush (the null brush for outlines), font (for
// text), clip region and mix mode, and sets its text colours, into
// drawable.hdc.
Applied apply_gc(DrawableImpl& drawable, const _XGC& gc, Paint paint);

// The radial points that GDI's Arc, Pie and Chord take for an X arc in the box
// (x, y, w, h); angles in 64ths of a degree, counter-clockwise from 3 o'clock.
void arc_points(int x, int y, int w, int h, int angle1, int angle2, POINT& start, POINT& end);

// For a window that presents only what was drawn: GDI's own account of the
// pixels the next calls touch is started, and then noted as drawn.
void start_drawn_bounds(DrawableImpl& d);
void note_drawn_bounds(DrawableImpl& d);

// Runs draw(applied, gc) on the drawable with the context applied; a null gc
// is the display's default one. 0 when there is no drawable, device context or
// context; else 1.
template <class Draw>
int draw_with_gc(Drawable d, GC gc, Paint paint, Draw&& draw) {
    Lock lock(layer().mu);
    DrawableImpl* target = find_drawable(d);
    GC context = resolve_gc(gc);
    if (!target || !target->hdc || !context) return 0;
    start_drawn_bounds(*target);
    {
        Applied applied = apply_gc(*target, *context, paint);
        draw(static_cast<const Applied&>(applied), static_cast<const _XGC&>(*context));
    }
    note_drawn_bounds(*target);
    return 1;
}

}  // namespace x11_win32
