// What the window shows on the screen, read back through the window's own DC.
// (Under Wine the screen DC holds only the desktop, not the top-level windows;
// xcapture.sh checks the X server's copy.)
#include <algorithm>
#include <vector>

#include "tests/x11_win32/layer_fixture.hpp"

namespace {

class PresentTest : public LayerTest {
protected:
    // The window's on-screen pixel as 0x00RRGGBB.
    uint32_t screen_pixel(Window w, int x, int y) {
        HWND hwnd = hwnd_of(w);
        HDC dc = GetDC(hwnd);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    // Paints a block of the back buffer directly, as image transfers do.
    static void paint(Window w, int x0, int y0, int size, uint32_t pixel) {
        DrawableImpl* d = find_drawable(w);
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x) d->pixels[y * d->width + x] = pixel;
    }
};

TEST_F(PresentTest, MappingShowsTheBackground) {
    Window w = make_window(160, 120, 0x2080C0);
    XMapWindow(display, w);
    EXPECT_EQ(screen_pixel(w, 0, 0), 0x2080C0u);
    EXPECT_EQ(screen_pixel(w, 159, 119), 0x2080C0u);
}

TEST_F(PresentTest, FlushCopiesTheBackBufferToTheScreen) {
    Window w = make_window(160, 120, 0xFFFFFF);
    XMapWindow(display, w);
    paint(w, 10, 20, 8, 0xC03010);
    paint(w, 150, 110, 10, 0x10C030);
    // Drawing stays in the back buffer until it is presented.
    EXPECT_EQ(screen_pixel(w, 12, 22), 0xFFFFFFu);
    EXPECT_EQ(XFlush(display), 0);
    EXPECT_EQ(screen_pixel(w, 12, 22), 0xC03010u);
    EXPECT_EQ(screen_pixel(w, 159, 119), 0x10C030u);
    EXPECT_EQ(screen_pixel(w, 9, 22), 0xFFFFFFu);
    // GDI drawing into the memory DC lands there too.
    HBRUSH brush = CreateSolidBrush(RGB(0x40, 0x50, 0x60));
    RECT r{100, 5, 110, 15};
    FillRect(find_drawable(w)->hdc, &r, brush);
    DeleteObject(brush);
    XSync(display, False);
    EXPECT_EQ(screen_pixel(w, 105, 10), 0x405060u);
}

TEST_F(PresentTest, UnmappedWindowsAreNotPresented) {
    Window shown = make_window(100, 100, 0x000000);
    Window hidden = make_window(100, 100, 0x000000);
    XMapWindow(display, shown);
    XMapWindow(display, hidden);
    XUnmapWindow(display, hidden);
    paint(shown, 0, 0, 4, 0x808000);
    paint(hidden, 0, 0, 4, 0x808000);
    XFlush(display);
    EXPECT_EQ(screen_pixel(shown, 1, 1), 0x808000u);
    ShowWindow(hwnd_of(hidden), SW_SHOWNA); // shown behind the layer's back: still the old picture
    ValidateRect(hwnd_of(hidden), nullptr);
    EXPECT_EQ(screen_pixel(hidden, 1, 1), 0x000000u);
}

TEST_F(PresentTest, RepaintComesFromTheBackBufferWithoutTheApplication) {
    Window w = make_window(160, 120, 0x000080);
    XMapWindow(display, w);
    paint(w, 40, 40, 20, 0xE0E000);
    // No ExposureMask and no XFlush: Windows' own repaint shows the buffer.
    InvalidateRect(hwnd_of(w), nullptr, FALSE);
    UpdateWindow(hwnd_of(w));
    EXPECT_EQ(screen_pixel(w, 50, 50), 0xE0E000u);
    EXPECT_EQ(screen_pixel(w, 5, 5), 0x000080u);
    EXPECT_EQ(XPending(display), 0);
}

TEST_F(PresentTest, ResizedWindowPresentsItsNewArea) {
    Window w = make_window(160, 120, 0x006060);
    XMapWindow(display, w);
    paint(w, 0, 0, 10, 0xF00000);
    XResizeWindow(display, w, 240, 180);
    XFlush(display);
    EXPECT_EQ(screen_pixel(w, 5, 5), 0xF00000u);
    EXPECT_EQ(screen_pixel(w, 230, 170), 0x006060u);
}

// A window that presents only what was drawn: each kind of drawing call
// reaches the screen at the next flush, and nothing else is copied there.
TEST_F(PresentTest, OnlyWhatTheLayerDrewIsPresented) {
    Window w = make_window(320, 200, 0xFFFFFF);
    MKXPresentDrawnOnly(display, w);
    XMapWindow(display, w);
    Pixmap source = XCreatePixmap(display, w, 20, 20, 32);
    GC gc = XCreateGC(display, w, 0, nullptr);
    XSetForeground(display, gc, 0x00A000);
    XFillRectangle(display, source, gc, 0, 0, 20, 20);
    XFlush(display);
    paint(w, 280, 160, 20, 0x123456);  // behind the layer's back: never presented
    struct Case {
        const char* call;
        int x, y;          // a pixel it draws
        uint32_t expected;
    };
    XSetForeground(display, gc, 0xC03010);
    XFillRectangle(display, w, gc, 10, 10, 20, 20);
    XDrawLine(display, w, gc, 40, 15, 70, 15);
    std::vector<uint32_t> words(20 * 20, 0x2040F0);
    XImage* image = XCreateImage(display, MKXDefaultVisual(display, 0), 32, ZPixmap, 0,
                                 reinterpret_cast<char*>(words.data()), 20, 20, 32, 0);
    XPutImage(display, w, gc, image, 0, 0, 80, 10, 20, 20);
    image->data = nullptr;
    XDestroyImage(image);
    XCopyArea(display, source, w, gc, 0, 0, 20, 20, 110, 10);
    paint(w, 140, 10, 20, 0x000000);  // behind the back, then cleared through the layer
    XClearArea(display, w, 140, 10, 20, 20, False);
    MKXFont* font = MKXLoadFont(display, "DejaVu Sans Mono:pixelsize=40");
    ASSERT_NE(font, nullptr);
    XSetForeground(display, gc, 0x000000);
    MKXDrawText(display, w, gc, font, 170, 60, "\xe2\x96\x88", 3, nullptr);  // a full block
    const Case cases[] = {{"XFillRectangle", 20, 20, 0xC03010}, {"XDrawLine", 55, 15, 0xC03010},
                          {"XPutImage", 90, 20, 0x2040F0},      {"XCopyArea", 120, 20, 0x00A000},
                          {"XClearArea", 150, 20, 0xFFFFFF},    {"MKXDrawText", 180, 45, 0x000000}};
    for (const Case& c : cases) EXPECT_EQ(screen_pixel(w, c.x, c.y), 0xFFFFFFu) << c.call << " before the flush";
    XFlush(display);
    for (const Case& c : cases) EXPECT_EQ(screen_pixel(w, c.x, c.y), c.expected) << c.call;
    EXPECT_EQ(screen_pixel(w, 290, 170), 0xFFFFFFu);
    EXPECT_EQ(screen_pixel(w, 250, 100), 0xFFFFFFu);
    // Windows' own repaint still shows the whole buffer.
    InvalidateRect(hwnd_of(w), nullptr, FALSE);
    UpdateWindow(hwnd_of(w));
    EXPECT_EQ(screen_pixel(w, 290, 170), 0x123456u);
    XFreeGC(display, gc);
}

TEST(DrawnRects, KeptFewAndWhole) {
    std::vector<RECT> rects;
    add_drawn_rect(rects, RECT{0, 0, 10, 10});
    add_drawn_rect(rects, RECT{2, 2, 5, 5});      // inside: nothing new
    add_drawn_rect(rects, RECT{5, 5, 5, 9});      // empty
    ASSERT_EQ(rects.size(), 1u);
    add_drawn_rect(rects, RECT{-1, -1, 11, 11});  // holds the first: replaces it
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, -1);
    for (int i = 1; i <= 20; ++i) add_drawn_rect(rects, RECT{i * 100, 0, i * 100 + 10, 10});
    EXPECT_LE(rects.size(), kMaxDrawnRects);
    // Every rectangle given lies inside one kept.
    for (int i = 1; i <= 20; ++i) {
        RECT r{i * 100, 0, i * 100 + 10, 10};
        EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const RECT& k) {
            return k.left <= r.left && k.top <= r.top && k.right >= r.right && k.bottom >= r.bottom;
        })) << i;
    }
}

} // namespace
