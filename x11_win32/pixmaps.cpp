// Pixmaps: off-screen drawables with the same 32-bit back buffer as a window,
// bitmaps made from packed bits, and copies between drawables.
#include "x11_win32/drawing.hpp"

Pixmap XCreatePixmap(Display*, Drawable, unsigned int width, unsigned int height,
                     unsigned int depth) {
    Lock lock(layer().mu);
    auto record = std::make_unique<DrawableImpl>();
    // Stored as 32 bits whatever the depth; the depth is only reported.
    record->depth = static_cast<int32_t>(depth);
    // A new DIB section is zero-filled: the pixmap starts out black.
    if (!make_dib(*record, static_cast<int>(width), static_cast<int>(height))) return 0;
    layer().drawables.push_back(std::move(record));
    return static_cast<Pixmap>(layer().drawables.size());
}

int XFreePixmap(Display*, Pixmap pixmap) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(pixmap);
    if (!d || d->is_window || d->is_root) return 0;
    // The record stays: ids are never reused, this one now names an empty drawable.
    release_dib(*d);
    return 1;
}

Pixmap XCreateBitmapFromData(Display* display, Drawable d, const char* data, unsigned int width,
                             unsigned int height) {
    Lock lock(layer().mu);
    const Pixmap id = XCreatePixmap(display, d, width, height, 1);
    if (!id || !data) return id;
    DrawableImpl* bitmap = find_drawable(id);
    // Rows padded to whole bytes, leftmost pixel in the least significant bit.
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (int y = 0; y < bitmap->height; ++y) {
        for (int x = 0; x < bitmap->width; ++x) {
            const unsigned char byte = bytes[y * stride + static_cast<size_t>(x) / 8];
            bitmap->pixels[static_cast<size_t>(y) * bitmap->width + x] = (byte >> (x % 8)) & 1u;
        }
    }
    return id;
}

int XCopyArea(Display*, Drawable src, Drawable dest, GC gc, int src_x, int src_y,
              unsigned int width, unsigned int height, int dest_x, int dest_y) {
    Lock lock(layer().mu);
    const DrawableImpl* from = find_drawable(src);
    if (!from || !from->hdc) return 0;
    // The context clips in destination coordinates; its function does not
    // apply, since BitBlt's SRCCOPY ignores the mix mode.
    return draw_with_gc(dest, gc, Paint::fill, [&](const Applied& a, const _XGC&) {
        BitBlt(a.hdc, dest_x, dest_y, static_cast<int>(width), static_cast<int>(height), from->hdc,
               src_x, src_y, SRCCOPY);
    });
}
