// Top-level windows, their back buffers and presentation.
#include "x11_win32/internal.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Window creation and outer_size must use the same style, or the computed frame would not match
// the real one.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// The outer size of a window whose client area is width x height pixels.
SIZE outer_size(int width, int height) {
    // AdjustWindowRect moves left and top below zero to make room for the frame, so the size is
    // the difference of the edges and not just right and bottom.
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, kWindowStyle, FALSE);
    return {r.right - r.left, r.bottom - r.top};
}

// Windows keeps windows within its minimum and maximum tracking sizes, so the
// client area can differ from the size asked for; the buffer follows the area.
void follow_client_area(DrawableImpl& d, int width, int height) {
    // An empty client area, as a minimised window has, leaves the requested size in force, so the
    // buffer never shrinks to nothing.
    RECT client{};
    if (GetClientRect(d.hwnd, &client) && client.right > 0 && client.bottom > 0) {
        width = client.right;
        height = client.bottom;
    }
    resize_dib(d, width, height);
}

// Narrows find_drawable to records with a live window handle. A destroyed window yields null here,
// because XDestroyWindow clears its hwnd.
DrawableImpl* find_window(Drawable id) {
    DrawableImpl* d = find_drawable(id);
    return d && d->hwnd ? d : nullptr;
}

} // namespace

// Writes to d only once both the bitmap and its device context exist, so a failure leaves d as it
// was. It does not free what d held before; resize_dib therefore builds into a fresh record.
bool x11_win32::make_dib(DrawableImpl& d, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info = top_down_dib(width, height);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!bitmap) return false;
    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc) {
        DeleteObject(bitmap);
        return false;
    }
    SelectObject(hdc, bitmap);
    d.bitmap = bitmap;
    d.hdc = hdc;
    d.font = nullptr;
    // The bits belong to the bitmap and become invalid when it is deleted. Rows follow each other
    // without gaps, so pixel (x, y) is at y * width + x.
    d.pixels = static_cast<uint32_t*>(bits);
    d.width = width;
    d.height = height;
    return true;
}

// The device context goes first, because GDI does not delete a bitmap that is still selected into
// one. Clearing the fields makes a second call do nothing.
void x11_win32::release_dib(DrawableImpl& d) {
    if (d.hdc) DeleteDC(d.hdc);
    if (d.bitmap) DeleteObject(d.bitmap);
    d.hdc = nullptr;
    d.font = nullptr;
    d.bitmap = nullptr;
    d.pixels = nullptr;
    d.width = 0;
    d.height = 0;
}

void x11_win32::fill_pixels(DrawableImpl& d, uint32_t pixel) {
    if (!d.pixels) return;
    // GDI may still hold batched drawing for this bitmap. Without the flush it could land after
    // the direct writes and show through the fill.
    GdiFlush();
    std::fill_n(d.pixels, static_cast<size_t>(d.width) * static_cast<size_t>(d.height), pixel);
}

// Replaces the buffer and keeps the overlapping top-left part. Going from 300 x 200 to 400 x 100
// copies 100 rows of 300 pixels, and columns 300 to 399 show the background. If the new buffer
// cannot be made, the old one stays.
void x11_win32::resize_dib(DrawableImpl& d, int width, int height) {
    if (width <= 0 || height <= 0 || (width == d.width && height == d.height)) return;
    DrawableImpl fresh;
    fresh.background = d.background;
    if (!make_dib(fresh, width, height)) return;
    // The flush inside fill_pixels also completes batched drawing into the old bitmap, which has
    // to be there before its rows are copied below.
    fill_pixels(fresh, static_cast<uint32_t>(d.background));
    if (d.pixels) {
        int rows = std::min(height, d.height);
        size_t row_bytes = static_cast<size_t>(std::min(width, d.width)) * sizeof(uint32_t);
        // Rows are copied one by one because the two buffers have different row lengths when the
        // width changes.
        for (int y = 0; y < rows; ++y)
            std::memcpy(fresh.pixels + static_cast<size_t>(y) * width,
                        d.pixels + static_cast<size_t>(y) * d.width, row_bytes);
    }
    release_dib(d);
    d.hdc = fresh.hdc;
    d.font = nullptr;
    d.bitmap = fresh.bitmap;
    d.pixels = fresh.pixels;
    d.width = fresh.width;
    d.height = fresh.height;
}

void x11_win32::present(DrawableImpl& d) {
    // The whole buffer is copied below, which covers any rectangle noted so far.
    d.drawn.clear();
    HDC screen = GetDC(d.hwnd);
    if (!screen) return;
    BitBlt(screen, 0, 0, d.width, d.height, d.hdc, 0, 0, SRCCOPY);
    ReleaseDC(d.hwnd, screen);
}

void x11_win32::present_drawn(DrawableImpl& d) {
    if (!d.is_window || !d.hwnd || !d.hdc) return;
    if (!d.present_drawn_only) {
        present(d);
        return;
    }
    if (d.drawn.empty()) return;
    // When no device context is available the rectangles stay noted, so the next flush tries them
    // again.
    HDC screen = GetDC(d.hwnd);
    if (!screen) return;
    for (const RECT& r : d.drawn)
        BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, d.hdc, r.left, r.top, SRCCOPY);
    ReleaseDC(d.hwnd, screen);
    d.drawn.clear();
}

namespace {

// The product is formed in 64 bits: 70000 x 70000 is 4.9 billion, more than a 32-bit LONG holds.
int64_t area(const RECT& r) { return int64_t{r.right - r.left} * (r.bottom - r.top); }
RECT joined(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
// Shared edges count as inside, so an exact duplicate is recognised too.
bool inside(const RECT& r, const RECT& outer) {
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}

}  // namespace

// Keeps the list short and free of rectangles that lie within another one. Precision is given up
// when it is full: a merged rectangle may cover pixels nobody drew, which costs a larger copy but
// loses nothing.
void x11_win32::add_drawn_rect(std::vector<RECT>& rects, RECT r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    for (const RECT& kept : rects)
        if (inside(r, kept)) return;
    std::erase_if(rects, [&](const RECT& kept) { return inside(kept, r); });
    if (rects.size() < kMaxDrawnRects) {
        rects.push_back(r);
        return;
    }
    // Full: r goes into the rectangle whose union with it covers least more.
    auto best = rects.begin();
    // Growth is the extra area a merge would cover. For a kept 10 x 10 square and an equal one
    // touching its right side, the union is 20 x 10 and the growth is 200 - 100 = 100.
    int64_t best_growth = 0;
    for (auto it = rects.begin(); it != rects.end(); ++it) {
        int64_t growth = area(joined(*it, r)) - area(*it);
        // The first rectangle sets the starting value; on a tie the earlier one is kept.
        if (it == rects.begin() || growth < best_growth) {
            best = it;
            best_growth = growth;
        }
    }
    RECT merged = joined(*best, r);
    // Erasing before the recursive call frees a slot, so that call finds room and does not merge
    // again.
    rects.erase(best);
    add_drawn_rect(rects, merged);  // it may now hold others
}

// Takes half-open edges, x1 and y1 being just outside, in 64 bits so that callers can add
// positions and sizes without overflow. Clipping to the buffer turns -5..20 into 0..20, and an
// area wholly outside ends up empty and is dropped.
void x11_win32::note_drawn(DrawableImpl& d, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (!d.is_window || !d.present_drawn_only) return;
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, d.width);
    y1 = std::min<int64_t>(y1, d.height);
    if (x0 >= x1 || y0 >= y1) return;
    add_drawn_rect(d.drawn, RECT{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1),
                                 static_cast<LONG>(y1)});
}

// The buffer is made first, so a zero size fails before any window exists. Parent and border
// arguments are ignored, and x and y place the outer frame.
Window XCreateSimpleWindow(Display* display, Window, int x, int y, unsigned int width,
                           unsigned int height, unsigned int, unsigned long, unsigned long background) {
    Lock lock(layer().mu);
    if (!display) display = XOpenDisplay(nullptr);
    auto record = std::make_unique<DrawableImpl>();
    record->is_window = true;
    record->depth = 32;
    record->background = background;
    int w = static_cast<int>(width), h = static_cast<int>(height);
    if (!make_dib(*record, w, h)) return 0;
    fill_pixels(*record, static_cast<uint32_t>(background));

    SIZE outer = outer_size(w, h);
    HWND hwnd = CreateWindowExW(0, kWindowClass, L"Mosskit", kWindowStyle, x, y, outer.cx, outer.cy,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        release_dib(*record);
        return 0;
    }
    record->hwnd = hwnd;
    // Messages sent during creation arrive before the id is stored in GWLP_USERDATA, so the real
    // client size is taken up here.
    follow_client_area(*record, w, h);
    layer().drawables.push_back(std::move(record));
    // The id is the list's length after the push. Removing an entry from the list would let a
    // later window receive an id that is still in use.
    Window id = static_cast<Window>(layer().drawables.size());
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(id));
    return id;
}

int XMapWindow(Display*, Window w) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_window(w);
    if (!d) return 0;
    d->mapped = true;
    ShowWindow(d->hwnd, SW_SHOW);
    UpdateWindow(d->hwnd);
    // ShowWindow may have sent messages that destroyed the window.
    if (d->is_window && d->hwnd && d->hdc) present(*d);
    return 1;
}

int XUnmapWindow(Display*, Window w) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_window(w);
    if (!d) return 0;
    // Cleared before hiding, so that XFlush skips this window from here on.
    d->mapped = false;
    ShowWindow(d->hwnd, SW_HIDE);
    return 1;
}

// Looks up with find_drawable, so a record whose hwnd is already null still has its state and
// icons cleared. The record itself stays in the list, which keeps the other ids valid.
int XDestroyWindow(Display*, Window w) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(w);
    if (!d) return 0;
    if (d->hwnd) DestroyWindow(d->hwnd);
    d->hwnd = nullptr;
    d->mapped = false;
    release_icons(*d);
    return 1;
}

int XRaiseWindow(Display*, Window w) {
    Lock lock(layer().mu);
    if (DrawableImpl* d = find_window(w)) {
        SetWindowPos(d->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(d->hwnd);
    }
    return 1;
}

int XMoveWindow(Display*, Window w, int x, int y) {
    Lock lock(layer().mu);
    if (DrawableImpl* d = find_window(w)) SetWindowPos(d->hwnd, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    return 1;
}

int XResizeWindow(Display*, Window w, unsigned int width, unsigned int height) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_window(w);
    if (!d) return 0;
    int cw = static_cast<int>(width), ch = static_cast<int>(height);
    SIZE outer = outer_size(cw, ch);
    // Windows sends WM_SIZE from here, which normally resizes the buffer first.
    SetWindowPos(d->hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOMOVE);
    // Does nothing if the buffer already has the client size, since resize_dib returns early on
    // equal sizes.
    follow_client_area(*d, cw, ch);
    return 1;
}

// XMoveWindow and XResizeWindow lock the same mutex again, so it has to be a recursive one.
int XMoveResizeWindow(Display* display, Window w, int x, int y, unsigned int width, unsigned int height) {
    Lock lock(layer().mu);
    XMoveWindow(display, w, x, y);
    return XResizeWindow(display, w, width, height);
}

int XStoreName(Display*, Window w, const char* window_name) {
    Lock lock(layer().mu);
    // A null name becomes an empty title, because widen returns an empty string for it.
    if (DrawableImpl* d = find_window(w)) SetWindowTextW(d->hwnd, widen(window_name).c_str());
    return 1;
}

int XSelectInput(Display*, Window w, long event_mask) {
    Lock lock(layer().mu);
    if (DrawableImpl* d = find_drawable(w)) d->event_mask = static_cast<unsigned long>(event_mask);
    return 1;
}

Status XSetWMProtocols(Display*, Window w, Atom* protocols, int count) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(w);
    // One protocol atom is kept per window, so the order of the array matters: entries after the
    // first are ignored, and an empty list leaves the earlier atom in place.
    if (d && protocols && count > 0) d->wm_protocol = protocols[0];
    return 1;
}

// Only the minimum size is honoured: the window procedure answers
// WM_GETMINMAXINFO with it. The other hints are a window manager's on X.
void XSetWMNormalHints(Display*, Window w, XSizeHints* hints) {
    if (!hints || !(hints->flags & PMinSize)) return;
    Lock lock(layer().mu);
    DrawableImpl* d = find_window(w);
    if (!d) return;
    d->min_width = std::max(hints->min_width, 0);
    d->min_height = std::max(hints->min_height, 0);
}

SIZE x11_win32::outer_size_of(int width, int height) { return outer_size(width, height); }

void MKXSetWindowClass(Display*, Window, const char*) {}

int XSetWindowBackground(Display*, Window w, unsigned long background_pixel) {
    Lock lock(layer().mu);
    // Nothing is repainted here. The new value is used by the next XClearWindow and by resize_dib
    // for newly exposed pixels.
    if (DrawableImpl* d = find_drawable(w)) d->background = background_pixel;
    return 1;
}

int XClearWindow(Display*, Window w) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(w);
    if (!d || !d->pixels) return 0;
    fill_pixels(*d, static_cast<uint32_t>(d->background));
    note_drawn(*d, 0, 0, d->width, d->height);
    return 1;
}

Status XGetWindowAttributes(Display*, Window w, XWindowAttributes* attributes) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(w);
    if (!d || !attributes) return 0;
    *attributes = XWindowAttributes{};
    // The position is that of the outer frame on the screen, while width and height below are the
    // buffer's. Without a window handle the position stays 0, 0.
    RECT outer{};
    if (d->hwnd && GetWindowRect(d->hwnd, &outer)) {
        attributes->x = outer.left;
        attributes->y = outer.top;
    }
    attributes->width = d->width;
    attributes->height = d->height;
    attributes->depth = d->depth;
    attributes->visual = layer().display;
    attributes->root = 1;
    attributes->c_class = InputOutput;
    attributes->colormap = 1;
    attributes->map_state = d->mapped ? IsViewable : IsUnmapped;
    attributes->all_event_masks = static_cast<long>(d->event_mask);
    attributes->your_event_mask = static_cast<long>(d->event_mask);
    return 1;
}

Status XGetGeometry(Display*, Drawable id, Window* root_return, int* x_return, int* y_return,
                    unsigned int* width_return, unsigned int* height_return,
                    unsigned int* border_width_return, unsigned int* depth_return) {
    Lock lock(layer().mu);
    DrawableImpl* d = find_drawable(id);
    if (!d) return 0;
    if (root_return) *root_return = 1;
    if (x_return) *x_return = 0;
    if (y_return) *y_return = 0;
    if (width_return) *width_return = static_cast<unsigned>(d->width);
    if (height_return) *height_return = static_cast<unsigned>(d->height);
    if (border_width_return) *border_width_return = 0;
    if (depth_return) *depth_return = static_cast<unsigned>(d->depth);
    return 1;
}

namespace {

// The client area's top-left corner on the screen; the root is at 0, 0.
bool screen_origin(Window w, POINT& origin) {
    origin = POINT{0, 0};
    if (w == 1) return true;
    DrawableImpl* d = find_drawable(w);
    if (!d || !d->is_window) return false;
    // A window without a handle counts as lying at 0, 0 instead of failing.
    return !d->hwnd || ClientToScreen(d->hwnd, &origin);
}

}  // namespace

Bool XTranslateCoordinates(Display*, Window src_w, Window dest_w, int src_x, int src_y, int* dest_x_return,
                           int* dest_y_return, Window* child_return) {
    Lock lock(layer().mu);
    POINT src{}, dest{};
    if (!screen_origin(src_w, src) || !screen_origin(dest_w, dest)) return False;
    // Goes through screen coordinates. With the source's client area at (100, 50) and the root as
    // destination, (10, 20) becomes (110, 70).
    if (dest_x_return) *dest_x_return = src_x + src.x - dest.x;
    if (dest_y_return) *dest_y_return = src_y + src.y - dest.y;
    if (child_return) *child_return = None;
    return True;
}

void MKXPresentDrawnOnly(Display*, Window w) {
    Lock lock(layer().mu);
    if (DrawableImpl* d = find_window(w)) {
        d->present_drawn_only = true;
        d->drawn.clear();
    }
}

int XFlush(Display*) {
    Lock lock(layer().mu);
    if (layer().display) ++layer().display->request;
    // Unmapped drawables are skipped but keep their noted rectangles until they are mapped and
    // presented.
    for (const auto& d : layer().drawables)
        if (d->mapped) present_drawn(*d);
    // The copies to the screen may be batched as well; this sends them off before returning.
    GdiFlush();
    return 0;
}
