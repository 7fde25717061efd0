// Window messages to X events: the window procedure, the queue's entry point
// and the message pump.
#include "x11_win32/internal.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
bool toggled(int vk) { return (GetKeyState(vk) & 1) != 0; }

// Read while the message is handled, so it includes the change the message reports.
unsigned state_mask() {
    unsigned state = 0;
    if (down(VK_SHIFT)) state |= ShiftMask;
    if (toggled(VK_CAPITAL)) state |= LockMask;
    if (down(VK_CONTROL)) state |= ControlMask;
    if (down(VK_MENU)) state |= Mod1Mask;
    if (down(VK_LBUTTON)) state |= Button1Mask;
    if (down(VK_MBUTTON)) state |= Button2Mask;
    if (down(VK_RBUTTON)) state |= Button3Mask;
    return state;
}

int low_signed(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
int high_signed(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

// The window id kept in the window's user data; 0 when it is not registered.
Window registered_id(HWND hwnd, DrawableImpl** record) {
    auto id = static_cast<Window>(static_cast<uint32_t>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    *record = find_drawable(id);
    return id;
}

// The head and pointer fields that key, button and motion events share.
template <class Event>
void fill_input(Event& e, int type, Window id) {
    e.type = type;
    e.window = id;
    e.root = 1;
    e.time = GetTickCount();
    e.state = state_mask();
    e.same_screen = True;
}

// What the key typed, through the keyboard layout; empty for dead keys and
// keys that type nothing.
std::string typed_text(WPARAM vk, LPARAM lp) {
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return {};
    WCHAR units[8] = {};
    int n = ToUnicodeEx(static_cast<UINT>(vk), (lp >> 16) & 0xFF, keys, units, 7, 0, GetKeyboardLayout(0));
    if (n <= 0) return {};
    char bytes[32] = {};
    int m = WideCharToMultiByte(CP_UTF8, 0, units, n, bytes, 31, nullptr, nullptr);
    if (m <= 0) return {};
    return std::string(bytes, strnlen(bytes, static_cast<size_t>(m)));
}

// Button and motion messages carry the pointer in client coordinates;
// the event also gets it on the screen.
template <class Event>
void set_pointer(Event& e, HWND hwnd, LPARAM lp) {
    POINT p{low_signed(lp), high_signed(lp)};
    e.x = p.x;
    e.y = p.y;
    ClientToScreen(hwnd, &p);
    e.x_root = p.x;
    e.y_root = p.y;
}

// false when the key is not translated and belongs to DefWindowProcW.
bool on_key(HWND hwnd, Window id, bool press, WPARAM vk, LPARAM lp) {
    KeySym keysym = keysym_for_key(vk, lp, down(VK_SHIFT), toggled(VK_CAPITAL));
    if (keysym == NoSymbol) return false;
    XEvent e{};
    fill_input(e.xkey, press ? KeyPress : KeyRelease, id);
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(hwnd, &p);
    e.xkey.x = p.x;
    e.xkey.y = p.y;
    e.xkey.keycode = static_cast<unsigned>(vk);
    enqueue(e);
    uint32_t serial = e.xany.serial;
    if (press) layer().key_text[serial] = typed_text(vk, lp);
    layer().key_text[serial ^ kKeysymKey] = std::to_string(keysym);
    return true;
}

void on_button(HWND hwnd, Window id, bool press, unsigned button, WPARAM wp, LPARAM lp) {
    // Capture keeps the release coming when the pointer has left the window.
    if (press)
        SetCapture(hwnd);
    else if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
        ReleaseCapture();
    XEvent e{};
    fill_input(e.xbutton, press ? ButtonPress : ButtonRelease, id);
    set_pointer(e.xbutton, hwnd, lp);
    e.xbutton.button = button;
    enqueue(e);
}

void on_motion(HWND hwnd, Window id, LPARAM lp) {
    XEvent e{};
    fill_input(e.xmotion, MotionNotify, id);
    set_pointer(e.xmotion, hwnd, lp);
    enqueue(e);
}

// One press/release pair per notch of 120; smaller and high-resolution deltas
// count as one notch, and 0 scrolls down.
void on_wheel(HWND hwnd, Window id, WPARAM wp, LPARAM lp) {
    int delta = static_cast<short>(HIWORD(wp));
    int magnitude = std::abs(delta);
    int pairs = magnitude > 239 ? magnitude / 120 : 1;
    POINT p{low_signed(lp), high_signed(lp)};
    ScreenToClient(hwnd, &p);
    for (int i = 0; i < pairs; ++i) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e{};
            fill_input(e.xbutton, type, id);
            e.xbutton.x = p.x;
            e.xbutton.y = p.y;
            e.xbutton.button = delta > 0 ? Button4 : Button5;
            enqueue(e);
        }
    }
}

void on_paint(HWND hwnd, Window id, DrawableImpl* d) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // The whole buffer, whatever the update region: Windows clips to it.
    if (d && d->hdc && hdc) BitBlt(hdc, 0, 0, d->width, d->height, d->hdc, 0, 0, SRCCOPY);
    EndPaint(hwnd, &ps);
    if (!d || !(d->event_mask & ExposureMask)) return;
    XEvent e{};
    e.type = Expose;
    e.xexpose.window = id;
    e.xexpose.x = ps.rcPaint.left;
    e.xexpose.y = ps.rcPaint.top;
    e.xexpose.width = std::max(0L, ps.rcPaint.right - ps.rcPaint.left);
    e.xexpose.height = std::max(0L, ps.rcPaint.bottom - ps.rcPaint.top);
    enqueue(e);
}

void on_size(Window id, DrawableImpl& d, LPARAM lp) {
    int width = LOWORD(lp), height = HIWORD(lp);
    // 0 x 0 is minimising; the buffer and the picture stay.
    if (width == 0 || height == 0 || (width == d.width && height == d.height)) return;
    resize_dib(d, width, height);
    if (!(d.event_mask & StructureNotifyMask)) return;
    XEvent e{};
    e.type = ConfigureNotify;
    e.xconfigure.event = id;
    e.xconfigure.window = id;
    e.xconfigure.width = width;
    e.xconfigure.height = height;
    enqueue(e);
}

void queue_close(Window id, Atom protocol) {
    if (!protocol) protocol = XInternAtom(layer().display, "WM_DELETE_WINDOW", False);
    XEvent e{};
    e.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(layer().display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(protocol);
    e.xclient.data.l[1] = static_cast<long>(GetTickCount());
    enqueue(e);
}

// The messages wnd_proc turns into events; every other goes to DefWindowProcW.
bool translated(UINT message) {
    switch (message) {
    case WM_SIZE: case WM_PAINT: case WM_CLOSE: case WM_GETMINMAXINFO:
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP:
    case WM_MOUSEMOVE: case WM_MOUSEWHEEL:
    case WM_LBUTTONDOWN: case WM_MBUTTONDOWN: case WM_RBUTTONDOWN:
    case WM_LBUTTONUP: case WM_MBUTTONUP: case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}

} // namespace

void x11_win32::enqueue(XEvent& event) {
    event.xany.serial = ++layer().serial;
    event.xany.send_event = False;
    event.xany.display = layer().display;
    if (layer().display) layer().display->events.push_back(event);
}

void x11_win32::pump_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Quitting asks to close like the close box; pumping goes on.
            XEvent e{};
            e.type = ClientMessage;
            e.xclient.message_type = XInternAtom(layer().display, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(XInternAtom(layer().display, "WM_DELETE_WINDOW", False));
            enqueue(e);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK x11_win32::wnd_proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_DESTROY) return 0; // no quit message: destroying ends nothing
    if (!translated(message)) return DefWindowProcW(hwnd, message, wp, lp);
    // Normally the caller already holds the lock; a message sent from another
    // thread or process during an unlocked wait must not touch the tables bare.
    Lock lock(layer().mu);
    DrawableImpl* d = nullptr;
    Window id = registered_id(hwnd, &d);
    switch (message) {
    case WM_SIZE:
        if (d) on_size(id, *d, lp);
        return 0;
    case WM_PAINT:
        on_paint(hwnd, id, d);
        return 0;
    case WM_GETMINMAXINFO:
        // The window's minimum client size, as its normal hints asked.
        if (d && (d->min_width > 0 || d->min_height > 0)) {
            SIZE outer = outer_size_of(d->min_width, d->min_height);
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, outer.cx);
            info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, outer.cy);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wp, lp);
    case WM_CLOSE:
        // Never DefWindowProcW: the application decides whether to close.
        queue_close(id, d ? d->wm_protocol : 0);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // Taking Alt+F4 here also keeps Windows from closing the window for it.
        if (on_key(hwnd, id, press, wp, lp)) return 0;
        return DefWindowProcW(hwnd, message, wp, lp);
    }
    case WM_MOUSEMOVE:
        on_motion(hwnd, id, lp);
        return 0;
    case WM_MOUSEWHEEL:
        on_wheel(hwnd, id, wp, lp);
        return 0;
    case WM_LBUTTONDOWN: on_button(hwnd, id, true, Button1, wp, lp); return 0;
    case WM_MBUTTONDOWN: on_button(hwnd, id, true, Button2, wp, lp); return 0;
    case WM_RBUTTONDOWN: on_button(hwnd, id, true, Button3, wp, lp); return 0;
    case WM_LBUTTONUP: on_button(hwnd, id, false, Button1, wp, lp); return 0;
    case WM_MBUTTONUP: on_button(hwnd, id, false, Button2, wp, lp); return 0;
    case WM_RBUTTONUP: on_button(hwnd, id, false, Button3, wp, lp); return 0;
    }
    return DefWindowProcW(hwnd, message, wp, lp);
}
