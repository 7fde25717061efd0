// Window icons from _NET_WM_ICON-style pixel lists.
#include "x11_win32/internal.hpp"

namespace {

struct IconImage {
    int size = 0; // width and height, pixels
    const unsigned long* pixels = nullptr;
};

// The square images of the list, in order; a truncated or malformed entry
// ends the list.
std::vector<IconImage> square_images(const unsigned long* icons, int count) {
    std::vector<IconImage> images;
    long at = 0;
    while (icons && at + 2 <= count) {
        unsigned long width = icons[at], height = icons[at + 1];
        if (width == 0 || width > 1024 || height != width) break;
        long cells = static_cast<long>(width * height);
        if (at + 2 + cells > count) break;
        images.push_back({static_cast<int>(width), icons + at + 2});
        at += 2 + cells;
    }
    return images;
}

// The smallest image at least `wanted` pixels wide, else the largest.
const IconImage& pick(const std::vector<IconImage>& images, int wanted) {
    const IconImage* best = &images.front();
    for (const IconImage& image : images) {
        bool better = best->size < wanted ? image.size > best->size
                                          : image.size >= wanted && image.size < best->size;
        if (better) best = &image;
    }
    return *best;
}

// An alpha-blended icon: a 32-bit colour bitmap whose top bytes are the alpha
// channel, as 0xAARRGGBB words already are in memory order B, G, R, A.
HICON make_icon(const IconImage& image) {
    BITMAPINFO info = top_down_dib(image.size, image.size);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour) return nullptr;
    auto* words = static_cast<uint32_t*>(bits);
    for (long i = 0; i < static_cast<long>(image.size) * image.size; ++i)
        words[i] = static_cast<uint32_t>(image.pixels[i]);
    // The mask is ignored for 32-bit colour with alpha, but must exist.
    HBITMAP mask = CreateBitmap(image.size, image.size, 1, 1, nullptr);
    ICONINFO parts{TRUE, 0, 0, mask, colour};
    HICON icon = mask ? CreateIconIndirect(&parts) : nullptr;
    if (mask) DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

} // namespace

void x11_win32::release_icons(DrawableImpl& d) {
    if (d.icon_big) DestroyIcon(d.icon_big);
    if (d.icon_small) DestroyIcon(d.icon_small);
    d.icon_big = nullptr;
    d.icon_small = nullptr;
}

void MKXSetWindowIcon(Display*, Window w, const unsigned long* icons, int count) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(w);
    if (!d || !d->hwnd) return;
    std::vector<IconImage> images = square_images(icons, count);
    if (images.empty()) return;
    HICON big = make_icon(pick(images, GetSystemMetrics(SM_CXICON)));
    HICON small = make_icon(pick(images, GetSystemMetrics(SM_CXSMICON)));
    SendMessageW(d->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(d->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    // The window now shows the new icons, so the old ones can go.
    release_icons(*d);
    d->icon_big = big;
    d->icon_small = small;
}
