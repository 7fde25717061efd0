// Client-side images and their transfer to and from back buffers. Unclipped
// transfers index pixel memory directly; only clipped puts go through GDI.
#include "x11_win32/drawing.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The address of pixel (x, y)'s byte or word; (x, y) must lie inside.
unsigned char* pixel_address(XImage* image, int x, int y) {
    unsigned char* row = reinterpret_cast<unsigned char*>(image->data) +
                         static_cast<ptrdiff_t>(y) * image->bytes_per_line;
    return image->bits_per_pixel == 1 ? row + x / 8 : row + static_cast<size_t>(x) * 4;
}

bool inside(const XImage* image, int x, int y) {
    return image && image->data && x >= 0 && y >= 0 && x < image->width && y < image->height;
}

// Releases a temporary back buffer however the call ends.
struct TemporaryDib {
    DrawableImpl d;
    ~TemporaryDib() { release_dib(d); }
};

// The part [first, last) of 0 .. count - 1 whose position offset + i lies in 0 .. limit - 1.
void visible_span(int64_t offset, int64_t count, int64_t limit, int64_t& first, int64_t& last) {
    first = std::max<int64_t>(0, -offset);
    last = std::max(first, std::min(count, limit - offset));
}

}  // namespace

XImage* XCreateImage(Display*, Visual*, unsigned int depth, int format, int offset, char* data,
                     unsigned int width, unsigned int height, int bitmap_pad, int bytes_per_line) {
    auto* image = new XImage{};
    const bool one_bit = depth < 2;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->xoffset = offset;
    image->format = format;
    image->data = data;  // adopted, not copied: XDestroyImage frees it
    image->byte_order = LSBFirst;
    image->bitmap_unit = 32;
    image->bitmap_bit_order = LSBFirst;
    image->bitmap_pad = bitmap_pad ? bitmap_pad : 32;
    image->depth = static_cast<int>(depth);
    image->bytes_per_line = bytes_per_line ? bytes_per_line
                            : one_bit      ? static_cast<int>((width + 7) / 8)
                                           : static_cast<int>(width * 4);
    image->bits_per_pixel = one_bit ? 1 : 32;
    image->red_mask = 0xFF0000;
    image->green_mask = 0x00FF00;
    image->blue_mask = 0x0000FF;
    return image;
}

int XDestroyImage(XImage* image) {
    if (!image) return 0;
    std::free(image->data);
    delete image;
    return 1;
}

unsigned long XGetPixel(XImage* image, int x, int y) {
    if (!inside(image, x, y)) return 0;
    const unsigned char* at = pixel_address(image, x, y);
    if (image->bits_per_pixel == 1) return (*at >> (x % 8)) & 1u;
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word & 0xFFFFFF;  // the fourth byte has no meaning
}

int XPutPixel(XImage* image, int x, int y, unsigned long pixel) {
    if (!inside(image, x, y)) return 0;
    unsigned char* at = pixel_address(image, x, y);
    if (image->bits_per_pixel == 1) {
        const unsigned char bit = static_cast<unsigned char>(1u << (x % 8));
        *at = pixel ? (*at | bit) : (*at & ~bit);
    } else {
        const uint32_t word = pixel;
        std::memcpy(at, &word, sizeof word);
    }
    return 1;
}

int XPutImage(Display*, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dest_x,
              int dest_y, unsigned int width, unsigned int height) {
    Lock lock(layer().mu);
    DrawableImpl* target = find_drawable(d);
    if (!target || !target->pixels || !image || !image->data) return 0;
    if (width == 0 || height == 0) return 1;
    GC context = resolve_gc(gc);
    if (!context || (!context->clip_mask && !context->has_clip_rects)) {
        // Direct: only the part inside the back buffer; the function is ignored.
        int64_t m0, m1, i0, i1;
        visible_span(dest_x, width, target->width, m0, m1);
        visible_span(dest_y, height, target->height, i0, i1);
        GdiFlush();  // pending GDI drawing must land before these words are set
        for (int64_t i = i0; i < i1; ++i)
            for (int64_t m = m0; m < m1; ++m)
                target->pixels[(dest_y + i) * target->width + (dest_x + m)] = static_cast<uint32_t>(
                    XGetPixel(image, static_cast<int>(src_x + m), static_cast<int>(src_y + i)));
        note_drawn(*target, dest_x + m0, dest_y + i0, dest_x + m1, dest_y + i1);
        return 1;
    }
    // Clipped: through a temporary back buffer, so that GDI applies the clip region.
    TemporaryDib temporary;
    if (!make_dib(temporary.d, static_cast<int>(width), static_cast<int>(height))) return 0;
    for (int i = 0; i < temporary.d.height; ++i)
        for (int m = 0; m < temporary.d.width; ++m)
            temporary.d.pixels[static_cast<size_t>(i) * temporary.d.width + m] =
                static_cast<uint32_t>(XGetPixel(image, src_x + m, src_y + i));
    return draw_with_gc(d, context, Paint::fill, [&](const Applied& a, const _XGC&) {
        BitBlt(a.hdc, dest_x, dest_y, temporary.d.width, temporary.d.height, temporary.d.hdc, 0, 0,
               SRCCOPY);
    });
}

XImage* XGetImage(Display* display, Drawable d, int x, int y, unsigned int width,
                  unsigned int height, unsigned long, int format) {
    Lock lock(layer().mu);
    const DrawableImpl* source = find_drawable(d);
    if (!source || !source->pixels) return nullptr;
    // The record's width and bytes per line are ints.
    if (width > INT_MAX / 4 || height > INT_MAX) return nullptr;
    XImage* image = XCreateImage(display, nullptr, 32, format, 0, nullptr, width, height, 32, 0);
    const size_t words = static_cast<size_t>(width) * height;
    auto* data = static_cast<uint32_t*>(std::calloc(words ? words : 1, sizeof(uint32_t)));
    if (!data) {
        XDestroyImage(image);
        return nullptr;
    }
    image->data = reinterpret_cast<char*>(data);
    // Outside the back buffer the words stay 0; inside they are copied whole.
    int64_t k0, k1, j0, j1;
    visible_span(x, width, source->width, k0, k1);
    visible_span(y, height, source->height, j0, j1);
    GdiFlush();
    for (int64_t j = j0; j < j1; ++j)
        std::memcpy(data + (j * width + k0), source->pixels + ((y + j) * source->width + (x + k0)),
                    static_cast<size_t>(k1 - k0) * sizeof(uint32_t));
    return image;
}
