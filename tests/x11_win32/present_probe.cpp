// Shows a window with a known picture through the layer and keeps it on the
// screen so that xcapture.sh can read it from the X server. Prints the client
// area's screen position once the picture is flushed; exits after timeout.
#include <cstdio>

#include "x11_win32/internal.hpp"

int main() {
    Display* display = XOpenDisplay(nullptr);
    Window w = XCreateSimpleWindow(display, 1, 40, 50, 200, 150, 0, 0, 0x2080C0);
    if (!w) return 1;
    XStoreName(display, w, "x11w present probe");
    XMapWindow(display, w);
    // Left half red, a green block at the bottom right; the rest stays the background.
    DrawableImpl* d = find_drawable(w);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x) d->pixels[y * 200 + x] = 0xC03010;
    for (int y = 140; y < 150; ++y)
        for (int x = 190; x < 200; ++x) d->pixels[y * 200 + x] = 0x10C030;
    XFlush(display);
    POINT origin{0, 0};
    ClientToScreen(d->hwnd, &origin);
    std::printf("ready %ld %ld\n", origin.x, origin.y);
    std::fflush(stdout);
    // Keep pumping: Wine hands a window's pixels to the X server while the
    // owning thread processes messages.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 6000) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
        }
        MKXWaitForInput(display, 100);
    }
    XCloseDisplay(display);
    return 0;
}
