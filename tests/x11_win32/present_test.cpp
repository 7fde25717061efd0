// What the window shows on the screen, read back through the window's own DC.
// (Under Wine the screen DC holds only the desktop, not the top-level windows;
// xcapture.sh checks the X server's copy.)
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

} // namespace
