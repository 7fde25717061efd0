// The display connection, its screen queries and the lock.
#include "x11_win32/internal.hpp"

#include <cstdlib>

namespace {

void register_window_class() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = wnd_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    // IDC_ARROW is a narrow resource name unless UNICODE is defined.
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // No background brush: Windows never erases, presentation covers the client area.
    wc.lpszClassName = kWindowClass;
    // After a close and a reopen the class still exists and serves again.
    RegisterClassExW(&wc);
}

} // namespace

Status XInitThreads(void) { return 1; }

DrawableImpl* x11_win32::find_drawable(Drawable id) {
    Lock lock(layer().mu);
    if (id == 0 || id > layer().drawables.size()) return nullptr;
    return layer().drawables[id - 1].get();
}

Display* XOpenDisplay(const char*) {
    Lock lock(layer().mu);
    if (layer().display) return layer().display;
    auto* display = new _XDisplay{};
    static unsigned long last_id = 0;  // under layer().mu
    display->id = ++last_id;
    display->visualid = 33;
    display->c_class = TrueColor;
    display->red_mask = 0xFF0000;
    display->green_mask = 0x00FF00;
    display->blue_mask = 0x0000FF;
    display->bits_per_rgb = 8;
    display->map_entries = 256;
    layer().display = display;

    auto root = std::make_unique<DrawableImpl>();
    root->is_root = true;
    root->depth = 32;
    // Nothing draws into the root; a screen that has no buffer is no failure.
    make_dib(*root, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    layer().drawables.push_back(std::move(root));

    register_window_class();
    display->default_gc = XCreateGC(display, 1, 0, nullptr);
    return display;
}

int XCloseDisplay(Display*) {
    Lock lock(layer().mu);
    // DestroyWindow sends messages to wnd_proc, which still finds the records.
    for (auto& d : layer().drawables) {
        if (d->hwnd) DestroyWindow(d->hwnd);
        d->hwnd = nullptr;
        release_dib(*d);
        release_icons(*d);
    }
    layer().drawables.clear();
    unselect_measuring_font();
    for (auto& [fid, font] : layer().fonts)
        if (font.gdi_font) DeleteObject(font.gdi_font);
    layer().fonts.clear();
    for (auto& font : layer().text_fonts) font->display = nullptr;
    layer().gcs.clear();
    delete layer().display;
    layer().display = nullptr;
    return 0;
}

int MKXDefaultScreen(Display*) { return 0; }
Window MKXRootWindow(Display*, int) { return 1; }
unsigned long MKXBlackPixel(Display*, int) { return 0x000000; }
unsigned long MKXWhitePixel(Display*, int) { return 0xFFFFFF; }
int MKXDefaultDepth(Display*, int) { return 32; }
Visual* MKXDefaultVisual(Display* display, int) { return display; }
GC MKXDefaultGC(Display* display, int) { return display ? display->default_gc : nullptr; }
Colormap MKXDefaultColormap(Display*, int) { return 1; }
int MKXDisplayWidth(Display*, int) { return GetSystemMetrics(SM_CXSCREEN); }
int MKXDisplayHeight(Display*, int) { return GetSystemMetrics(SM_CYSCREEN); }

int XLockDisplay(Display*) {
    layer().mu.lock();
    return 0;
}

int XUnlockDisplay(Display*) {
    layer().mu.unlock();
    return 0;
}

int XFree(void* data) {
    std::free(data);
    return 1;
}

unsigned long MKXConnectionId(Display* display) { return display ? display->id : 0; }

unsigned long XNextRequest(Display* display) {
    if (!display) return 0;
    return static_cast<unsigned long>(++display->request);
}

Bool XQueryExtension(Display*, const char*, int* major_opcode, int* first_event, int* first_error) {
    if (major_opcode) *major_opcode = 0;
    if (first_event) *first_event = 0;
    if (first_error) *first_error = 0;
    return False;
}
