// The one door to the display for the application, the runtime services, the
// drawing primitives and the widgets. On Windows the in-process display layer
// declares the Xlib subset and the MKX functions itself; elsewhere they are
// the real libX11 and thin functions over its screen macros.
#pragma once

#if defined(_WIN32)

#include "x11_win32/xlib.h"

// The layer reports an unreadable area by returning null, never by an error.
inline XImage* MKXTryGetImage(Display* d, Drawable drawable, int x, int y, unsigned width,
                              unsigned height, unsigned long planes, int format) {
    return XGetImage(d, drawable, x, y, width, height, planes, format);
}

#else

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

inline int MKXDefaultScreen(Display* d) { return DefaultScreen(d); }
inline Window MKXRootWindow(Display* d, int screen) { return RootWindow(d, screen); }
inline unsigned long MKXBlackPixel(Display* d, int screen) { return BlackPixel(d, screen); }
inline unsigned long MKXWhitePixel(Display* d, int screen) { return WhitePixel(d, screen); }
inline int MKXDefaultDepth(Display* d, int screen) { return DefaultDepth(d, screen); }
inline Visual* MKXDefaultVisual(Display* d, int screen) { return DefaultVisual(d, screen); }
inline GC MKXDefaultGC(Display* d, int screen) { return DefaultGC(d, screen); }
inline Colormap MKXDefaultColormap(Display* d, int screen) { return DefaultColormap(d, screen); }
inline int MKXDisplayWidth(Display* d, int screen) { return DisplayWidth(d, screen); }
inline int MKXDisplayHeight(Display* d, int screen) { return DisplayHeight(d, screen); }

// XGetImage that returns null instead of raising an X error. A real server
// refuses (BadMatch) to read a window area that is off the screen, and the
// default error handler would end the process; readers fall back instead.
// The reply arrives before XGetImage returns, so the quiet handler is only
// in force for this one request.
inline int mkx_ignore_x_error(Display*, XErrorEvent*) { return 0; }
inline XImage* MKXTryGetImage(Display* d, Drawable drawable, int x, int y, unsigned width,
                              unsigned height, unsigned long planes, int format) {
    XErrorHandler previous = XSetErrorHandler(mkx_ignore_x_error);
    XImage* image = XGetImage(d, drawable, x, y, width, height, planes, format);
    XSetErrorHandler(previous);
    return image;
}

// Gives the window its icon for the window manager and the task bar. icons
// holds count values laid out as _NET_WM_ICON: width, height and width x
// height 0xAARRGGBB pixels, for one size after the other.
inline void MKXSetWindowIcon(Display* d, Window w, const unsigned long* icons, int count) {
    Atom net_wm_icon = XInternAtom(d, "_NET_WM_ICON", False);
    XChangeProperty(d, w, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icons), count);
}

// Names the program in WM_CLASS (instance and class both `name`), by which
// desktops match the window with its desktop entry.
inline void MKXSetWindowClass(Display* d, Window w, const char* name) {
    XClassHint hint{const_cast<char*>(name), const_cast<char*>(name)};
    XSetClassHint(d, w, &hint);
}

// Tells the layer that everything drawn into the window goes through it, so
// that a flush needs to show only what was drawn since the last one. The X
// server draws into the window itself: nothing to do here.
inline void MKXPresentDrawnOnly(Display*, Window) {}

// A number for the connection, the same for its whole life and never that of
// another connection of the process, even one opened at the same address
// after this one closed: it lives in the connection's own context table,
// which XCloseDisplay frees. For what is kept per connection (the main
// thread's caches), so that nothing of a closed connection is handed out.
inline unsigned long MKXConnectionId(Display* d) {
    static const XContext key = XUniqueContext();
    static unsigned long last = 0;
    XPointer data = nullptr;
    if (XFindContext(d, 0, key, &data) == 0) return reinterpret_cast<unsigned long>(data);
    XSaveContext(d, 0, key, reinterpret_cast<XPointer>(++last));
    return last;
}

// The wake-up beside the display connection: an eventfd, made on first use.
// The holder is constant-initialised, so a signal handler may use it.
inline int mkx_wake_fd() {
    static std::atomic<int> fd{-1};
    int f = fd.load();
    if (f >= 0) return f;
    int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (made < 0) return -1;
    int expected = -1;
    if (fd.compare_exchange_strong(expected, made)) return made;
    close(made);
    return expected;
}

// Ends a MKXWaitForInput at once, or the next one when none is waiting. From
// any thread, and from a signal handler.
inline void MKXWakeUp(Display*) {
    const std::uint64_t one = 1;
    int fd = mkx_wake_fd();
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
    }
}

// Blocks until the display has input, MKXWakeUp was called, or timeout_ms
// (milliseconds; < 0: no limit) pass. Returns > 0 for input or a wake-up, 0
// on timeout, < 0 on error (a signal that interrupted the wait).
inline int MKXWaitForInput(Display* d, int timeout_ms) {
    int fd = ConnectionNumber(d);
    int wake = mkx_wake_fd();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    if (wake >= 0) FD_SET(wake, &readable);
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int r = select(std::max(fd, wake) + 1, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &tv);
    if (r > 0 && wake >= 0 && FD_ISSET(wake, &readable)) {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(wake, &count, sizeof count);
    }
    return r;
}

#endif

// The smallest size the window manager lets the user give the window
// (WM_NORMAL_HINTS on X; on Windows the layer answers WM_GETMINMAXINFO with
// it); pixels of client area.
inline void MKXSetMinimumSize(Display* d, Window w, int min_width, int min_height) {
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = min_width;
    hints.min_height = min_height;
    XSetWMNormalHints(d, w, &hints);
}

// Text. A name that starts with "-" is a core X font (XLFD: a bitmap font,
// or the layer's mapping onto Consolas and Tahoma on Windows); any other name
// is a fontconfig pattern such as "DejaVu Sans Mono:pixelsize=13", drawn
// anti-aliased: through Xft on X, through GDI on Windows (the family where
// it is installed, else Consolas). On X, where fontconfig knows no font at
// all, such a name is asked of the server's core fonts ("fixed"). All text
// is UTF-8.
struct MKXFont {
    Display* display = nullptr;  // the connection it serves; null once that closed
    Font fid = 0;     // names the font in caches; not reused while the process runs
    int ascent = 0;   // pixels above the baseline
    int descent = 0;  // pixels below it
};

// Starts what text needs before its first font on a thread of its own, so
// that it runs while the window is made (on X fontconfig reads dozens of
// configuration files, milliseconds, on first use). MKXLoadFont waits for it.
void MKXPrepareFonts();
// Opens the font `name` on a thread of its own once that set-up is done, so
// that it loads while the window is made; the next MKXLoadFont waits for it
// and hands it out when it asks for the same name on d (else closes it).
// Until then d stays open, text is neither drawn nor measured, and the
// display is not locked by XLockDisplay around that MKXLoadFont (the thread
// talks to the server).
void MKXPreloadFont(Display* d, const char* name);
// Null when nothing matches the name. Fonts live until the display closes.
MKXFont* MKXLoadFont(Display* d, const char* name);
// The advance of length bytes of text (pixels); 0 for none.
int MKXTextWidth(MKXFont* font, const char* text, int length);
// Draws length bytes of text with the left end of the baseline at (x, y) in
// the foreground of gc, leaving the pixels between the glyphs alone. With a
// clip rectangle nothing is drawn outside it. Returns 0 when it drew nothing.
int MKXDrawText(Display* d, Drawable drawable, GC gc, MKXFont* font, int x, int y, const char* text,
                int length, const XRectangle* clip);
// Text drawn into drawable from MKXBeginText to MKXEndText shares one
// drawing surface, where each MKXDrawText would make and free its own (Xft:
// a Render picture, two requests); the drawable must live until the end.
void MKXBeginText(Display* d, Drawable drawable);
void MKXEndText(Display* d);

