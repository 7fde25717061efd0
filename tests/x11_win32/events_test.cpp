// Real window messages, sent or posted to a layer window, and the events they become.
#include <string>

#include "tests/x11_win32/layer_fixture.hpp"

namespace {

// Key-down lParam: repeat count 1, the scan code, the extended-key bit.
LPARAM key_lparam(UINT scan, bool extended = false, bool up = false) {
    // Tab, scan code 0x0F, gives 0x000F0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    if (extended) lp |= 1L << 24;
    // A release has both top bits set: the key was down before, and it is now going up.
    if (up) lp |= (1L << 30) | (1L << 31);
    return lp;
}

// Gives a test one 300 x 200 window, no key held and an empty event queue, so that the events it
// counts are the ones it caused. Messages are sent straight to the window procedure or posted for
// the pump, and drain() collects what they became.
class EventTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        window = make_window(300, 200);
        ASSERT_NE(window, 0u);
        hwnd = hwnd_of(window);
        set_keys({});
        // Creating the window may already have queued events; they must not be counted by the
        // test.
        drain();
    }
    void TearDown() override {
        // The faked state belongs to the thread, not to the window, so a held key would carry over
        // into the next test.
        set_keys({});
        LayerTest::TearDown();
    }
    // Fakes the thread's keyboard state: listed keys down, Caps Lock toggled if asked.
    static void set_keys(std::initializer_list<int> held, bool caps_lock = false) {
        BYTE keys[256] = {};
        // The high bit of an entry means the key is down, the low bit that it is toggled on.
        for (int vk : held) keys[vk] = 0x80;
        if (caps_lock) keys[VK_CAPITAL] |= 0x01;
        SetKeyboardState(keys);
    }
    KeySym keysym_of(const XEvent& e) {
        // The lookup takes a non-const pointer, hence the copy.
        XKeyEvent key = e.xkey;
        return XLookupKeysym(&key, 0);
    }
    std::string text_of(const XEvent& e) {
        XKeyEvent key = e.xkey;
        char buffer[32];
        KeySym keysym = 0;
        int n = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
        // XLookupString writes no terminator, so the string is built from the returned length.
        return std::string(buffer, static_cast<size_t>(n));
    }
    // One key press sent to the window; the events it queued.
    std::vector<XEvent> press(UINT message, WPARAM vk, LPARAM lp) {
        // SendMessageW runs the window procedure before it returns, so the event is already queued
        // when drain() is called.
        EXPECT_EQ(SendMessageW(hwnd, message, vk, lp), 0);
        return drain();
    }

    Window window = 0;
    HWND hwnd = nullptr;
};

TEST_F(EventTest, WheelDeltasBecomePressReleasePairs) {
    POINT screen{30, 40};
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages. Converting (30,
    // 40) first lets the test expect exactly that point in the event.
    ClientToScreen(hwnd, &screen);
    struct Case {
        short delta;
        size_t pairs;
        unsigned button;
    };
    // One pair stands for a full step of 120, rounded towards zero but at least one: -360 gives 3,
    // -239 gives 1 and 60 still gives 1. Button 4 is a positive delta; anything else, 0 included,
    // is button 5.
    const Case cases[] = {{120, 1, 4}, {-360, 3, 5}, {60, 1, 4}, {0, 1, 5}, {240, 2, 4}, {-239, 1, 5}};
    for (const Case& c : cases) {
        SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), MAKELPARAM(screen.x, screen.y));
        std::vector<XEvent> events = drain();
        ASSERT_EQ(events.size(), 2 * c.pairs) << c.delta;
        for (size_t i = 0; i < events.size(); ++i) {
            const XButtonEvent& b = events[i].xbutton;
            EXPECT_EQ(b.type, i % 2 == 0 ? ButtonPress : ButtonRelease) << c.delta;
            EXPECT_EQ(b.button, c.button) << c.delta;
            EXPECT_EQ(b.window, window);
            EXPECT_EQ(b.root, 1u);
            EXPECT_EQ(b.x, 30);
            EXPECT_EQ(b.y, 40);
            EXPECT_EQ(b.x_root, 0);
            EXPECT_EQ(b.same_screen, True);
            EXPECT_EQ(b.send_event, False);
            EXPECT_EQ(b.display, display);
            // Serials are compared only within one case, where they must rise by one without a
            // gap.
            if (i > 0) {
                EXPECT_EQ(b.serial, events[i - 1].xbutton.serial + 1);
            }
        }
    }
}

TEST_F(EventTest, ButtonsMotionAndDoubleClicks) {
    // Shift is absent from the wParam of the messages below, so the ShiftMask expected later can
    // only come from this keyboard state.
    set_keys({VK_LBUTTON, VK_SHIFT});
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    EXPECT_EQ(GetCapture(), hwnd);
    // The coordinates are 16-bit and signed: -5 travels as 0xFFFB and must come out as -5 again.
    // The capture taken by the press is what delivers moves outside the window.
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-5), 300)); // dragged outside
    set_keys({VK_SHIFT});
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-5), 300));
    EXPECT_EQ(GetCapture(), nullptr);
    // The second press of a double click queues nothing; its release still does.
    SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1));
    SendMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
    SendMessageW(hwnd, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(1, 1));
    SendMessageW(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(1, 1));

    std::vector<XEvent> events = drain();
    // Six events from seven messages: left press, motion, left release, then right press and
    // release, and the release that follows the double click.
    ASSERT_EQ(events.size(), 6u);
    // Root coordinates are the window coordinates plus the screen position of the client area's
    // corner.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const XButtonEvent& down = events[0].xbutton;
    EXPECT_EQ(down.type, ButtonPress);
    EXPECT_EQ(down.button, 1u);
    EXPECT_EQ(down.x, 10);
    EXPECT_EQ(down.y, 20);
    EXPECT_EQ(down.x_root, origin.x + 10);
    EXPECT_EQ(down.y_root, origin.y + 20);
    EXPECT_EQ(down.state, static_cast<unsigned>(ShiftMask | Button1Mask));
    const XMotionEvent& motion = events[1].xmotion;
    EXPECT_EQ(motion.type, MotionNotify);
    EXPECT_EQ(motion.x, -5);
    EXPECT_EQ(motion.y, 300);
    EXPECT_EQ(motion.x_root, origin.x - 5);
    EXPECT_EQ(motion.is_hint, 0);
    const XButtonEvent& up = events[2].xbutton;
    EXPECT_EQ(up.type, ButtonRelease);
    EXPECT_EQ(up.button, 1u);
    EXPECT_EQ(up.state, static_cast<unsigned>(ShiftMask)); // its own button is up already
    EXPECT_EQ(events[3].type, ButtonPress);
    EXPECT_EQ(events[3].xbutton.button, 3u);
    EXPECT_EQ(events[4].type, ButtonRelease);
    EXPECT_EQ(events[5].type, ButtonRelease);
    EXPECT_EQ(events[5].xbutton.button, 3u);
}

// The capture may end only with the last button. The faked keyboard state is empty here, so which
// buttons are still down has to be learned from the messages themselves.
TEST_F(EventTest, CaptureStaysWhileAnotherButtonIsHeld) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    SendMessageW(hwnd, WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, MAKELPARAM(1, 1));
    SendMessageW(hwnd, WM_LBUTTONUP, MK_MBUTTON, MAKELPARAM(1, 1));
    // The left release still lists the middle button in its wParam, so the window must keep the
    // capture.
    EXPECT_EQ(GetCapture(), hwnd);
    SendMessageW(hwnd, WM_MBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(GetCapture(), nullptr);
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].xbutton.button, 2u);
}

TEST_F(EventTest, KeysymsFollowTheKeyTable) {
    struct Case {
        const char* what;
        WPARAM vk;
        LPARAM lp;
        // An initializer_list only points at its elements; being initialised inside the array's
        // braces keeps them alive as long as cases.
        std::initializer_list<int> held;
        bool caps;
        KeySym keysym;
    };
    // Shift and Caps Lock cancel each other for letters: both together give 0x61 again. Digits
    // keep their keysym under Shift, '=' becomes '+', and Caps Lock leaves ';' alone. The extended
    // bit alone separates keypad Enter from the main one.
    const Case cases[] = {
        {"Tab", VK_TAB, key_lparam(0x0F), {}, false, 0xFF09},
        {"Shift+Tab", VK_TAB, key_lparam(0x0F), {VK_SHIFT}, false, 0xFE20},
        {"Enter", VK_RETURN, key_lparam(0x1C), {}, false, 0xFF0D},
        {"keypad Enter", VK_RETURN, key_lparam(0x1C, true), {}, false, 0xFF8D},
        {"a", 'A', key_lparam(0x1E), {}, false, 0x61},
        {"Shift+a", 'A', key_lparam(0x1E), {VK_SHIFT}, false, 0x41},
        {"Caps Lock a", 'A', key_lparam(0x1E), {}, true, 0x41},
        {"Caps Lock Shift+a", 'A', key_lparam(0x1E), {VK_SHIFT}, true, 0x61},
        {"Shift+1", '1', key_lparam(0x02), {VK_SHIFT}, false, 0x31},
        {"Shift+=", VK_OEM_PLUS, key_lparam(0x0D), {VK_SHIFT}, false, 0x2B},
        {"Caps Lock ;", VK_OEM_1, key_lparam(0x27), {}, true, 0x3B},
        {"Home", VK_HOME, key_lparam(0x47, true), {}, false, 0xFF50},
        {"Delete", VK_DELETE, key_lparam(0x53, true), {}, false, 0xFFFF},
        {"keypad 7", VK_NUMPAD7, key_lparam(0x47), {}, false, 0xFFB7},
        {"keypad +", VK_ADD, key_lparam(0x4E), {}, false, 0xFFAB},
        {"F24", VK_F24, key_lparam(0x76), {}, false, 0xFFD5},
        {"Shift", VK_SHIFT, key_lparam(0x2A), {VK_SHIFT}, false, 0xFFE1},
    };
    for (const Case& c : cases) {
        // The state must be in place before the press, since it decides the keysym.
        set_keys(c.held, c.caps);
        std::vector<XEvent> events = press(WM_KEYDOWN, c.vk, c.lp);
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].type, KeyPress) << c.what;
        // The keycode is the Windows virtual-key code, not the scan code.
        EXPECT_EQ(events[0].xkey.keycode, c.vk) << c.what;
        EXPECT_EQ(events[0].xkey.window, window) << c.what;
        EXPECT_EQ(keysym_of(events[0]), c.keysym) << c.what;
    }
}

TEST_F(EventTest, StateAndPositionOfKeyEvents) {
    set_keys({VK_CONTROL}, true);
    // The pointer in the window's coordinates, before and after the press:
    // Wine may still be placing a new window, which moves them once.
    auto pointer = [&] {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        return p;
    };
    // Either position is accepted below, because the event's coordinates were taken somewhere
    // between the two readings.
    const POINT before = pointer();
    std::vector<XEvent> events = press(WM_KEYDOWN, 'Q', key_lparam(0x10));
    const POINT after = pointer();
    ASSERT_EQ(events.size(), 1u);
    const XKeyEvent& key = events[0].xkey;
    EXPECT_EQ(key.state, static_cast<unsigned>(ControlMask | LockMask));
    EXPECT_EQ(key.root, 1u);
    EXPECT_EQ(key.x_root, 0);
    EXPECT_EQ(key.same_screen, True);
    EXPECT_TRUE((key.x == after.x && key.y == after.y) || (key.x == before.x && key.y == before.y))
        << "key at " << key.x << "," << key.y << "; pointer at " << before.x << "," << before.y << " then "
        << after.x << "," << after.y;
}

TEST_F(EventTest, AltF4IsAKeyPressAndDoesNotClose) {
    set_keys({VK_MENU});
    // Windows sets this bit itself when it sends WM_SYSKEYDOWN; a message made by hand has to
    // supply it.
    LPARAM lp = key_lparam(0x3E) | (1L << 29); // context code: Alt is down
    // Default handling would turn Alt+F4 into a close request. The window procedure must answer 0
    // itself instead of passing the key on.
    std::vector<XEvent> events = press(WM_SYSKEYDOWN, VK_F4, lp);
    // Posted messages (a WM_CLOSE, had Windows acted on the key) are pumped too.
    std::vector<XEvent> later = drain();
    events.insert(events.end(), later.begin(), later.end());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, KeyPress);
    EXPECT_EQ(keysym_of(events[0]), 0xFFC1u);
    // Alt shows up as Mod1Mask in the state of the event.
    EXPECT_TRUE(events[0].xkey.state & Mod1Mask);
    EXPECT_TRUE(IsWindow(hwnd));

    events = press(WM_SYSKEYUP, VK_F4, key_lparam(0x3E, false, true) | (1L << 29));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, KeyRelease);
}

TEST_F(EventTest, UntranslatedKeysQueueNothing) {
    const WPARAM keys[] = {VK_LWIN, VK_RWIN, VK_NUMLOCK, VK_SCROLL, VK_PAUSE, VK_APPS, VK_SEPARATOR, VK_VOLUME_UP};
    for (WPARAM vk : keys) {
        SendMessageW(hwnd, WM_KEYDOWN, vk, key_lparam(0x5B, true));
        SendMessageW(hwnd, WM_KEYUP, vk, key_lparam(0x5B, true, true));
        // Checked after both the press and the release, so neither half of the key may queue
        // anything.
        EXPECT_EQ(XPending(display), 0) << vk;
    }
    // Asks the key table directly: an unlisted key gives NoSymbol, which is why the messages above
    // leave no event.
    EXPECT_EQ(keysym_for_key(VK_LWIN, 0, false, false), static_cast<KeySym>(NoSymbol));
}

TEST_F(EventTest, LookupGivesTextAndKeysym) {
    std::vector<XEvent> a = press(WM_KEYDOWN, 'A', key_lparam(0x1E));
    set_keys({VK_SHIFT});
    std::vector<XEvent> bang = press(WM_KEYDOWN, '1', key_lparam(0x02));
    // Shift is let go before the text of '1' is looked up, so the "!" expected below must have
    // been recorded at the time of the press.
    set_keys({});
    std::vector<XEvent> enter = press(WM_KEYDOWN, VK_RETURN, key_lparam(0x1C));
    std::vector<XEvent> release = press(WM_KEYUP, 'A', key_lparam(0x1E, false, true));
    // The events are indexed below, so the test stops here if the total is not four.
    ASSERT_EQ(a.size() + bang.size() + enter.size() + release.size(), 4u);

    EXPECT_EQ(text_of(a[0]), "a");
    EXPECT_EQ(text_of(bang[0]), "!"); // the layout's character, while the keysym stays '1'
    EXPECT_EQ(keysym_of(bang[0]), 0x31u);
    EXPECT_EQ(text_of(enter[0]), "\r");

    XKeyEvent key = enter[0].xkey;
    char buffer[4] = {'x', 'x', 'x', 'x'};
    KeySym keysym = 0;
    // With no room for text the keysym is still delivered, and the buffer stays as it was.
    EXPECT_EQ(XLookupString(&key, buffer, 0, &keysym, nullptr), 0);
    EXPECT_EQ(keysym, 0xFF0Du);
    EXPECT_EQ(buffer[0], 'x');
    // Both the buffer and the keysym pointer may be null; the lookup then just returns 0.
    EXPECT_EQ(XLookupString(&key, nullptr, 4, nullptr, nullptr), 0);

    // A release has its keysym but no text.
    key = release[0].xkey;
    keysym = 0;
    EXPECT_EQ(XLookupString(&key, buffer, 4, &keysym, nullptr), 0);
    EXPECT_EQ(keysym, 0x61u);
    // key_text is keyed by the low 32 bits of the serial. Text is stored under the serial itself,
    // and the keysym, as decimal digits, under the serial with its top bit flipped: "97" is 0x61.
    // A release has only the second entry.
    EXPECT_EQ(layer().key_text.count(static_cast<uint32_t>(key.serial)), 0u);
    EXPECT_EQ(layer().key_text.at(static_cast<uint32_t>(key.serial) ^ 0x80000000u), "97");

    // Non-key events have no entries.
    XEvent other{};
    other.type = MotionNotify;
    enqueue(other);
    key = other.xkey;
    // Starts away from 0 to show that the lookup writes 0 when it finds nothing.
    keysym = 5;
    EXPECT_EQ(XLookupString(&key, buffer, 4, &keysym, nullptr), 0);
    EXPECT_EQ(keysym, 0u);
    EXPECT_EQ(XLookupString(nullptr, buffer, 4, &keysym, nullptr), 0);
}

TEST_F(EventTest, LookupCopiesATruncatedPrefixWithoutTerminator) {
    XEvent e{};
    e.type = KeyPress;
    enqueue(e);
    // Writes the text entry directly, so the test does not depend on a keyboard layout that can
    // type these letters.
    layer().key_text[static_cast<uint32_t>(e.xany.serial)] = "\xC3\xA9t\xC3\xA9"; // "été"
    XKeyEvent key = e.xkey;
    char buffer[8] = {};
    // The filler shows how far the copy went, since a terminator or an extra byte would overwrite
    // a '#'.
    std::fill(buffer, buffer + 8, '#');
    // The text has 5 bytes, as each é takes two. Three of them fit: the first é and the t.
    EXPECT_EQ(XLookupString(&key, buffer, 3, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(buffer, 4), "\xC3\xA9t#");
    EXPECT_EQ(XLookupString(&key, buffer, 8, nullptr, nullptr), 5);
}

TEST_F(EventTest, CloseBecomesAClientMessageAndTheWindowStays) {
    Atom del = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom other = XInternAtom(display, "WM_TAKE_FOCUS", False);
    struct Case {
        const char* what;
        Atom* list;
        int count;
        Atom expected;
    };
    // A window without protocols is still asked with WM_DELETE_WINDOW. The first case passes a
    // valid pointer with count 0, so the count must decide; otherwise the first listed protocol is
    // the one sent.
    Case cases[] = {
        {"no protocol", &other, 0, del},
        {"WM_DELETE_WINDOW", &del, 1, del},
        {"another protocol", &other, 1, other},
    };
    for (const Case& c : cases) {
        Window w = make_window();
        XSetWMProtocols(display, w, c.list, c.count);
        DWORD before = GetTickCount();
        // Windows' default answer to WM_CLOSE destroys the window. The layer must handle the
        // message and leave that decision to the program.
        EXPECT_EQ(SendMessageW(hwnd_of(w), WM_CLOSE, 0, 0), 0);
        std::vector<XEvent> events = drain();
        ASSERT_EQ(events.size(), 1u) << c.what;
        const XClientMessageEvent& m = events[0].xclient;
        EXPECT_EQ(m.type, ClientMessage);
        EXPECT_EQ(m.window, w);
        EXPECT_EQ(m.message_type, protocols);
        EXPECT_EQ(m.format, 32);
        EXPECT_EQ(static_cast<Atom>(m.data.l[0]), c.expected) << c.what;
        // The second data item is a time in GetTickCount's milliseconds, so it cannot lie before
        // the reading taken ahead of the message.
        EXPECT_GE(static_cast<DWORD>(m.data.l[1]), before);
        EXPECT_EQ(m.data.l[2], 0);
        EXPECT_TRUE(IsWindow(hwnd_of(w))) << c.what;
    }
}

TEST_F(EventTest, WindowsUnknownToTheLayerStillReportInput) {
    // A window of the layer's class that never got an id, like one still inside CreateWindowExW.
    HWND stray = CreateWindowExW(0, kWindowClass, L"stray", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(stray, nullptr);
    drain();
    // Size and paint messages concern a window's buffer and event mask. Without an id there is
    // neither, so they must pass without an event.
    SendMessageW(stray, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 50));
    // RDW_UPDATENOW sends WM_PAINT at once, without waiting for the pump.
    RedrawWindow(stray, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(XPending(display), 0);
    SendMessageW(stray, WM_KEYDOWN, VK_ESCAPE, key_lparam(0x01));
    SendMessageW(stray, WM_CLOSE, 0, 0);
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, KeyPress);
    // Input is still queued, with 0 in place of the window id that does not exist.
    EXPECT_EQ(events[0].xkey.window, 0u);
    EXPECT_EQ(keysym_of(events[0]), static_cast<KeySym>(XK_Escape));
    EXPECT_EQ(events[1].type, ClientMessage);
    EXPECT_EQ(static_cast<Atom>(events[1].xclient.data.l[0]), XInternAtom(display, "WM_DELETE_WINDOW", True));
    EXPECT_TRUE(IsWindow(stray));
    // The test created this window directly, so it also has to destroy it.
    DestroyWindow(stray);
}

TEST_F(EventTest, QuitMessageAsksToClose) {
    // WM_QUIT belongs to the thread and not to a window, so the resulting close request carries
    // window 0.
    PostQuitMessage(3);
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ClientMessage);
    EXPECT_EQ(events[0].xclient.window, 0u);
    EXPECT_EQ(static_cast<Atom>(events[0].xclient.data.l[0]), XInternAtom(display, "WM_DELETE_WINDOW", True));
}

TEST_F(EventTest, SizeMessagesOnlyReportNewSizes) {
    XSelectInput(display, window, StructureNotifyMask);
    DrawableImpl* d = find_drawable(window);
    // The address is kept to notice a reallocation: a message that brings no new size must leave
    // the buffer where it is.
    uint32_t* pixels = d->pixels;
    // Minimising reports 0 x 0. Taking that as a real size would throw the picture away.
    SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    EXPECT_EQ(XPending(display), 0);
    EXPECT_EQ(d->pixels, pixels);
    EXPECT_EQ(d->width, 300);

    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 210));
    // The repeated size must be recognised as known, so two messages give one event.
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 210));
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].xconfigure.width, 320);
    EXPECT_EQ(events[0].xconfigure.height, 210);
    EXPECT_EQ(d->width, 320);

    // Without StructureNotifyMask the buffer follows but nothing is queued.
    XSelectInput(display, window, 0);
    // Programs draw into the buffer whether or not they asked for events, so its size has to
    // follow the window in any case.
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(330, 220));
    EXPECT_EQ(XPending(display), 0);
    EXPECT_EQ(d->width, 330);
    EXPECT_EQ(d->height, 220);
}

TEST_F(EventTest, MinimisingAndRestoringKeepTheBuffer) {
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    // Mapping the window queues events of its own, which would spoil the checks for an empty
    // queue.
    drain();
    DrawableImpl* d = find_drawable(window);
    // A marked pixel shows whether the contents survive, the address below whether the buffer was
    // replaced.
    d->pixels[0] = 0x123456;
    uint32_t* pixels = d->pixels;
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(XPending(display), 0);
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(XPending(display), 0);
    EXPECT_EQ(d->pixels, pixels);
    EXPECT_EQ(d->pixels[0], 0x123456u);
    EXPECT_EQ(d->width, 300);
    EXPECT_EQ(d->height, 200);
}

TEST_F(EventTest, PaintQueuesExposeOnlyWithTheMask) {
    XMapWindow(display, window);
    drain();
    InvalidateRect(hwnd, nullptr, FALSE);
    // Forces WM_PAINT to be handled now, while ExposureMask is not yet selected.
    UpdateWindow(hwnd);
    EXPECT_EQ(XPending(display), 0);

    XSelectInput(display, window, ExposureMask);
    // Right and bottom are exclusive, so the area is 50 - 10 = 40 wide and 60 - 20 = 40 high.
    RECT part{10, 20, 50, 60};
    InvalidateRect(hwnd, &part, FALSE);
    std::vector<XEvent> events = drain(); // WM_PAINT comes out of the pump
    ASSERT_EQ(events.size(), 1u);
    const XExposeEvent& x = events[0].xexpose;
    EXPECT_EQ(x.type, Expose);
    EXPECT_EQ(x.window, window);
    EXPECT_EQ(x.x, 10);
    EXPECT_EQ(x.y, 20);
    EXPECT_EQ(x.width, 40);
    EXPECT_EQ(x.height, 40);
    EXPECT_EQ(x.count, 0);
}

TEST_F(EventTest, PostedMessagesArriveInOrder) {
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    PostMessageW(hwnd, WM_KEYDOWN, VK_SPACE, key_lparam(0x39));
    // Explicitly posted moves are ordinary queued messages, so this one is not merged with the
    // first, and the key stays between them.
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    // Waiting reports input but takes nothing out of the queue; the three events are still counted
    // next.
    EXPECT_EQ(MKXWaitForInput(display, 1000), 1);
    EXPECT_EQ(XPending(display), 3);
    std::vector<XEvent> events = drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, MotionNotify);
    EXPECT_EQ(events[1].type, KeyPress);
    EXPECT_EQ(keysym_of(events[1]), static_cast<KeySym>(XK_space));
    EXPECT_EQ(text_of(events[1]), " ");
    EXPECT_EQ(events[2].xmotion.x, 2);
}

TEST_F(EventTest, PeekThenNextGiveTheSameEvent) {
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(7, 8));
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(9, 9));
    XEvent peeked, next;
    // Peeking fills the event but leaves it queued, so two are still pending and XNextEvent
    // returns the same serial.
    EXPECT_EQ(XPeekEvent(display, &peeked), 0);
    EXPECT_EQ(XPending(display), 2);
    EXPECT_EQ(XNextEvent(display, &next), 0);
    EXPECT_EQ(peeked.xany.serial, next.xany.serial);
    EXPECT_EQ(next.xmotion.x, 7);
    EXPECT_EQ(XPending(display), 1);
}

TEST_F(EventTest, CheckFunctionsTakeTheFirstMatch) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    XEvent e{};
    // A value no event has, to show that a failed check leaves the caller's event alone.
    e.type = -1;
    // Nearly every mask bit is set, yet the queued ClientMessage does not match, because no mask
    // selects that type. Only XCheckTypedEvent can fetch it.
    EXPECT_EQ(XCheckMaskEvent(display, ~0L & ~(ButtonPressMask | ButtonReleaseMask | PointerMotionMask), &e), False);
    EXPECT_EQ(e.type, -1); // untouched
    // The first match is taken from the middle of the queue: the press comes out although the
    // motion and the close request are ahead of it.
    EXPECT_EQ(XCheckMaskEvent(display, ButtonReleaseMask | ButtonPressMask, &e), True);
    EXPECT_EQ(e.type, ButtonPress);
    EXPECT_EQ(XCheckTypedEvent(display, ClientMessage, &e), True);
    EXPECT_EQ(e.type, ClientMessage);
    EXPECT_EQ(XCheckTypedEvent(display, ClientMessage, &e), False);
    std::vector<XEvent> rest = drain();
    // What was not taken keeps its order.
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].type, MotionNotify);
    EXPECT_EQ(rest[1].type, ButtonRelease);
}

TEST_F(EventTest, SentEventsQueueBehindTranslatedOnesWhereTheMaskIsSelected) {
    XSelectInput(display, window, PointerMotionMask | ExposureMask);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    XEvent sent{};
    sent.type = MotionNotify;
    sent.xmotion.x = 7;
    sent.xmotion.y = 9;
    EXPECT_NE(XSendEvent(display, window, False, PointerMotionMask, &sent), 0);
    // The mask passed in decides, not the type of the event: it is motion, which the window did
    // select, but KeyPressMask is not. A dropped event still counts as success.
    EXPECT_NE(XSendEvent(display, window, False, KeyPressMask, &sent), 0);  // not selected: dropped
    EXPECT_NE(XSendEvent(display, window, False, 0, &sent), 0);             // 0 reaches the creator
    // Only a window that does not exist makes the call fail.
    EXPECT_EQ(XSendEvent(display, 0, False, 0, &sent), 0);
    std::vector<XEvent> events = drain();
    // The translated motion, then the two sent events that were accepted.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].xmotion.x, 1);
    EXPECT_FALSE(events[0].xany.send_event);
    for (int i : {1, 2}) {
        EXPECT_EQ(events[i].type, MotionNotify);
        EXPECT_EQ(events[i].xmotion.x, 7);
        // Set by the layer, as the caller left the field at 0; this is how a program tells sent
        // events from real input.
        EXPECT_TRUE(events[i].xany.send_event);
        EXPECT_GT(events[i].xany.serial, events[i - 1].xany.serial);
    }
}

TEST_F(EventTest, SyncWithDiscardEmptiesTheQueueItFilled) {
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    // Without discard the posted move is turned into an event and kept beside the sent one.
    EXPECT_EQ(XSync(display, False), 0);
    EXPECT_EQ(XPending(display), 2);
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    // This move was still in the message queue. Discarding must pump first and then empty, or it
    // would surface as an event later.
    EXPECT_EQ(XSync(display, True), 0);
    EXPECT_EQ(XPending(display), 0);
}

TEST_F(EventTest, WaitingTimesOutWithoutInput) {
    drain();
    DWORD start = GetTickCount();
    EXPECT_EQ(MKXWaitForInput(display, 100), 0);
    // GetTickCount advances in steps of 10 to 16 ms, so slightly less than the full 100 ms has to
    // be allowed.
    EXPECT_GE(GetTickCount() - start, 90u);
    // Queued events end the wait at once.
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(MKXWaitForInput(display, 5000), 1);
}

TEST_F(EventTest, WaitingOutlastsMessagesThatMakeNoEvent) {
    // The timer wakes the wait again and again. It has to go back to sleep for the time that
    // remains, neither ending early nor starting the 300 ms anew.
    SetTimer(hwnd, 1, 20, nullptr);  // WM_TIMER every 20 ms, none of them an event
    PostMessageW(hwnd, WM_NULL, 0, 0);
    DWORD start = GetTickCount();
    EXPECT_EQ(MKXWaitForInput(display, 300), 0);
    EXPECT_GE(GetTickCount() - start, 290u);
    KillTimer(hwnd, 1);
    EXPECT_EQ(XPending(display), 0);
}

TEST_F(EventTest, WaitingEndsWhenAnotherThreadPostsInput) {
    // WM_NULL arrives after about 100 ms and the move after about 200. PostMessageW may be called
    // from another thread and leaves the translation to the one that waits.
    std::thread poster([this] {
        Sleep(100);
        PostMessageW(hwnd, WM_NULL, 0, 0);
        Sleep(100);
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    });
    DWORD start = GetTickCount();
    EXPECT_EQ(MKXWaitForInput(display, 5000), 1);
    DWORD spent = GetTickCount() - start;
    // Joined before the checks, since a std::thread destroyed while still joinable ends the whole
    // program.
    poster.join();
    // 150 ms lies between the two messages, and the upper limit is far below the 5000 ms timeout,
    // so only the move can have ended the wait.
    EXPECT_GE(spent, 150u);  // not ended by the WM_NULL
    EXPECT_LT(spent, 2000u);
    EXPECT_EQ(XPending(display), 1);
}

TEST_F(EventTest, NextEventWaitsForAMessageFromAnotherThread) {
    std::thread poster([this] {
        Sleep(100);
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(4, 5));
    });
    XEvent e;
    // There is no timeout here: the call has to sleep on an empty queue until the posted move
    // arrives.
    EXPECT_EQ(XNextEvent(display, &e), 0);
    poster.join();
    EXPECT_EQ(e.type, MotionNotify);
    EXPECT_EQ(e.xmotion.y, 5);
}

} // namespace
