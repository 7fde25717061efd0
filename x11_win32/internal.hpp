// Shared state and helpers of the Windows display layer. Only the layer's own
// files (and its tests) include this header; it is the one place that pairs
// windows.h with the Xlib declarations.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <compare>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "x11_win32/mkx.h"

// The single display connection. Its leading members are the default visual,
// so MKXDefaultVisual hands out the record itself as a Visual.
struct _XDisplay : Visual {
    _XGC* default_gc = nullptr;
    int32_t request = 0;
    unsigned long id = 0;  // MKXConnectionId: one per XOpenDisplay
    std::deque<XEvent> events;
};

// The layer's own names live in a namespace of their own, since the
// application above uses some of the same names (g_display) for its state.
// Only the layer's files include this header; they use the names unqualified.
namespace x11_win32 {

// One record per window, pixmap or the root. Plain: its handles are released
// only by release_dib, XDestroyWindow, XFreePixmap and XCloseDisplay.
struct DrawableImpl {
    bool is_window = false;
    bool is_root = false;
    HWND hwnd = nullptr;
    HDC hdc = nullptr;          // memory DC with `bitmap` selected
    HFONT font = nullptr;       // font left selected in hdc by text drawing; null: the DC's own
    HBITMAP bitmap = nullptr;   // 32-bit top-down DIB section
    uint32_t* pixels = nullptr; // word y * width + x holds 0x00RRGGBB
    int32_t width = 0;          // pixels
    int32_t height = 0;         // pixels
    int32_t depth = 0;
    unsigned long background = 0;
    unsigned long event_mask = 0;
    Atom wm_protocol = 0;
    bool mapped = false;
    HICON icon_big = nullptr;   // owned, set by MKXSetWindowIcon
    HICON icon_small = nullptr; // owned, set by MKXSetWindowIcon
    int32_t min_width = 0;      // client area the user may not shrink it below (pixels)
    int32_t min_height = 0;
    // MKXPresentDrawnOnly: XFlush presents what the layer's calls drew since
    // the last present (`drawn`, a few rectangles), not the whole buffer.
    bool present_drawn_only = false;
    std::vector<RECT> drawn;
};

struct FontImpl {
    HFONT gdi_font = nullptr;
    std::unique_ptr<XFontStruct> info; // the record handed to the caller
};

// The region of the clip rectangles that drawing selected last (drawing.cpp).
struct KeptClip {
    std::vector<XRectangle> rects;
    int x = 0, y = 0;  // clip origin
    HRGN region = nullptr;
};

// What makes a pen (drawing.cpp): colour, GDI style bits, width in pixels.
struct PenKey {
    COLORREF colour;
    DWORD dash, cap, join;
    int width;
    auto operator<=>(const PenKey&) const = default;
};

using Lock = std::lock_guard<std::recursive_mutex>;

// All of the layer's state, in one record; every access holds `mu`.
// XCloseDisplay empties the connection's tables (drawables, contexts, fonts);
// the atoms, the event serial, the key store, the child registry and the
// text fonts handed out last for the whole process.
struct Layer {
    std::recursive_mutex mu;
    _XDisplay* display = nullptr;
    std::vector<std::unique_ptr<DrawableImpl>> drawables;  // id = index + 1
    std::vector<std::unique_ptr<_XGC>> gcs;
    std::map<Font, FontImpl> fonts;
    // The records MKXLoadFont hands out, kept after XCloseDisplay (display
    // null then), since a caller may still hold one; each names its font in fonts.
    std::vector<std::unique_ptr<MKXFont>> text_fonts;
    Font next_font = 1;
    // The context that measures text (fonts.cpp) and the font left selected in it.
    HDC measuring_dc = nullptr;
    HFONT measuring_font = nullptr;
    KeptClip kept_clip;
    // The pens and brushes drawing made, kept for the next calls (drawing.cpp).
    std::map<PenKey, HPEN> kept_pens;
    std::map<COLORREF, HBRUSH> kept_brushes;
    uint32_t serial = 0;                                 // last event serial issued
    std::unordered_map<uint32_t, std::string> key_text;  // serial -> text; serial ^ kKeysymKey -> keysym
    std::map<std::string, Atom> atoms;
    std::map<Atom, std::string> atom_names;
    Atom next_atom = 100;
    std::map<int32_t, HANDLE> children;
};

// The one record, made at the first call (so its mutex serves before
// anything else is made) and never destroyed, so that calls made while
// static objects go at exit still find it.
inline Layer& layer() {
    static Layer* const state = new Layer;
    return *state;
}

// The key store keeps a key event's keysym under its serial with this bit flipped.
constexpr uint32_t kKeysymKey = 0x80000000u;

inline constexpr wchar_t kWindowClass[] = L"MosskitXWin32";

// The drawable named by id, or null for 0 and ids beyond the table.
DrawableImpl* find_drawable(Drawable id);
// A null gc stands for the display's default context (null when there is none).
GC resolve_gc(GC gc);
bool gc_known(GC gc);

// The header of a 32-bit DIB of width x height pixels, rows from the top,
// each pixel a 0x00RRGGBB (or 0xAARRGGBB) word.
inline BITMAPINFO top_down_dib(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Back buffers: make_dib leaves the pixels zero (black); resize_dib keeps the
// top-left picture and fills the rest with the record's background;
// release_dib frees DC and bitmap and leaves the record empty (0 x 0).
bool make_dib(DrawableImpl& d, int width, int height);
void resize_dib(DrawableImpl& d, int width, int height);
void release_dib(DrawableImpl& d);
// Sets every pixel of the back buffer. GDI may batch drawing, so code that
// touches `pixels` directly calls GdiFlush() first, as this does.
void fill_pixels(DrawableImpl& d, uint32_t pixel);
// Destroys the icons MKXSetWindowIcon made for the window.
void release_icons(DrawableImpl& d);
// The outer size of a top-level window whose client area is width x height.
SIZE outer_size_of(int width, int height);
// Copies the whole back buffer of a window onto the screen.
void present(DrawableImpl& d);
// Presents what was drawn since the last present: the whole buffer, or with
// present_drawn_only just the rectangles in `drawn`. Nothing for other drawables.
void present_drawn(DrawableImpl& d);
// Notes that (x0, y0)-(x1, y1) of a window's buffer was drawn (clipped to the
// buffer; nothing for pixmaps or windows that present everything).
void note_drawn(DrawableImpl& d, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// The rectangles kept of what was drawn: r joins the list, or is merged into
// the one it grows least once there are kMaxDrawnRects; rectangles inside
// another are dropped. Pure, for the tests.
inline constexpr std::size_t kMaxDrawnRects = 8;
void add_drawn_rect(std::vector<RECT>& rects, RECT r);

// Stamps the serial, send_event and display; drops the event without a display.
void enqueue(XEvent& event);
// Translates and dispatches every message waiting for the calling thread.
void pump_messages();
LRESULT CALLBACK wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The keysym of a virtual key, or NoSymbol for keys that are not translated.
KeySym keysym_for_key(WPARAM vk, LPARAM lparam, bool shift, bool caps_lock);

// Selects the stock font into the measuring context, so that the font it
// had can be deleted.
void unselect_measuring_font();

// UTF-8 (NUL-terminated when length < 0, else length bytes) to UTF-16.
std::wstring widen(const char* text, int length = -1);

// 0x00RRGGBB to GDI's 0x00BBGGRR.
inline COLORREF gdi_colour(unsigned long pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

} // namespace x11_win32

using namespace x11_win32;
