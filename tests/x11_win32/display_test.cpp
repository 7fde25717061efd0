/*
 * Checks displays and windows against what Win32 itself reports. The process-wide record layer()
 * holds the one open display, the event state and the drawables, whose ids run from 1 for the root
 * and from 2 for windows. A window pairs an HWND, hidden until it is mapped, with a back buffer
 * that has the size of its client area. The tests change windows through X calls, then compare the
 * HWND, the attributes, the pixels and the queued events. Closing the display empties the
 * drawables and the queue, while atoms and the event serial carry on.
 */
#include <cstring>

#include "tests/x11_win32/layer_fixture.hpp"

namespace {

using DisplayTest = LayerTest;

TEST_F(DisplayTest, OneRecordWithTheDefaultVisualInFront) {
    // Opening again gives the existing record, whatever display name is asked for.
    EXPECT_EQ(XOpenDisplay(nullptr), display);
    EXPECT_EQ(XOpenDisplay(":7"), display);
    EXPECT_EQ(XInitThreads(), 1);
    EXPECT_EQ(ConnectionNumber(display), -1);

    Visual* visual = MKXDefaultVisual(display, 0);
    // The visual lies at the very start of the display record, so both pointers hold the same
    // address.
    EXPECT_EQ(static_cast<void*>(visual), static_cast<void*>(display));
    EXPECT_EQ(visual->visualid, 33u);
    EXPECT_EQ(visual->c_class, TrueColor);
    EXPECT_EQ(visual->red_mask, 0xFF0000u);
    EXPECT_EQ(visual->green_mask, 0x00FF00u);
    EXPECT_EQ(visual->blue_mask, 0x0000FFu);
    EXPECT_EQ(visual->bits_per_rgb, 8);
    EXPECT_EQ(visual->map_entries, 256);

    EXPECT_EQ(MKXDefaultScreen(display), 0);
    EXPECT_EQ(MKXRootWindow(display, 0), 1u);
    EXPECT_EQ(MKXBlackPixel(display, 0), 0x000000u);
    EXPECT_EQ(MKXWhitePixel(display, 0), 0xFFFFFFu);
    EXPECT_EQ(MKXDefaultDepth(display, 0), 32);
    EXPECT_EQ(MKXDefaultColormap(display, 0), 1u);
    EXPECT_EQ(MKXDisplayWidth(display, 0), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(MKXDisplayHeight(display, 0), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(MKXDisplayWidth(display, 0), 0);

    // Seeded with 5 to show that a missing extension sets all three outputs to zero.
    int major = 5, event = 5, error = 5;
    EXPECT_EQ(XQueryExtension(display, "RENDER", &major, &event, &error), False);
    EXPECT_EQ(major + event + error, 0);
}

TEST_F(DisplayTest, RootIsOneAndWindowsFollow) {
    DrawableImpl* root = find_drawable(1);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->is_root);
    EXPECT_EQ(root->hwnd, nullptr);
    EXPECT_EQ(root->width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(make_window(), 2u);
    EXPECT_EQ(make_window(), 3u);
    // 0 is not an id, and 4 is the next one that has not been handed out.
    EXPECT_EQ(find_drawable(0), nullptr);
    EXPECT_EQ(find_drawable(4), nullptr);
}

TEST_F(DisplayTest, CreatingWithoutADisplayOpensOne) {
    XCloseDisplay(display);
    ASSERT_EQ(layer().display, nullptr);
    Window w = XCreateSimpleWindow(nullptr, 1, 0, 0, 50, 40, 0, 0, 0);
    EXPECT_EQ(w, 2u);
    EXPECT_NE(layer().display, nullptr);
    // Gives the fixture the display that the layer opened by itself, since its old pointer belongs
    // to the closed one.
    display = layer().display;
}

TEST_F(DisplayTest, ClientAreaAndBackBufferHaveTheRequestedSize) {
    Window w = make_window(960, 680, 0x00A0B0C0);
    ASSERT_NE(w, 0u);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd_of(w), &client));
    EXPECT_EQ(client.right - client.left, 960);
    EXPECT_EQ(client.bottom - client.top, 680);
    EXPECT_FALSE(IsWindowVisible(hwnd_of(w)));

    DrawableImpl* d = find_drawable(w);
    ASSERT_NE(d->pixels, nullptr);
    EXPECT_EQ(d->width, 960);
    EXPECT_EQ(d->height, 680);
    EXPECT_TRUE(d->is_window);
    EXPECT_EQ(d->depth, 32);
    // Counts the differences, so that a wrong fill gives one failure instead of up to 652,800.
    // Whole 32-bit values are compared, including the top byte.
    size_t other = 0;
    for (size_t i = 0; i < 960u * 680u; ++i) other += d->pixels[i] != 0x00A0B0C0u;
    EXPECT_EQ(other, 0u);

    // The outputs start with values other than the expected ones, so that one left unwritten would
    // show.
    unsigned width = 0, height = 0, depth = 0, border = 9;
    Window root = 0;
    int x = 5, y = 5;
    EXPECT_EQ(XGetGeometry(display, w, &root, &x, &y, &width, &height, &border, &depth), 1);
    EXPECT_EQ(root, 1u);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 680u);
    EXPECT_EQ(border, 0u);
    EXPECT_EQ(depth, 32u);
    // Every output is optional.
    EXPECT_EQ(XGetGeometry(display, w, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(DisplayTest, BackBufferFollowsTheClientAreaWindowsAllows) {
    // One size below what Windows allows for such a window, one close to the screen's and one that
    // is probably beyond it. Windows may grant a different size, so the checks use the actual
    // client area and not the request.
    const SIZE sizes[] = {{6, 5}, {GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2}, {5000, 4000}};
    for (SIZE size : sizes) {
        Window w = make_window(size.cx, size.cy, 0x445566);
        ASSERT_NE(w, 0u);
        RECT client{};
        GetClientRect(hwnd_of(w), &client);
        DrawableImpl* d = find_drawable(w);
        EXPECT_EQ(d->width, client.right) << size.cx;
        EXPECT_EQ(d->height, client.bottom) << size.cy;
        // The last pixel shows that the background fill covers the granted size to its far corner.
        EXPECT_EQ(pixel_at(w, d->width - 1, d->height - 1), 0x445566u);
        XResizeWindow(display, w, 7, 4);
        GetClientRect(hwnd_of(w), &client);
        EXPECT_EQ(d->width, client.right);
        EXPECT_EQ(d->height, client.bottom);
    }
}

TEST_F(DisplayTest, ZeroSizedWindowIsRefused) {
    EXPECT_EQ(XCreateSimpleWindow(display, 1, 0, 0, 0, 10, 0, 0, 0), 0u);
    EXPECT_EQ(layer().drawables.size(), 1u); // nothing appended
    // The refused window used up no id.
    EXPECT_EQ(make_window(), 2u);
}

TEST_F(DisplayTest, AttributesFollowMapUnmapAndDestroy) {
    Window w = make_window(120, 90);
    XSelectInput(display, w, ExposureMask | KeyPressMask);
    XWindowAttributes a;
    ASSERT_EQ(XGetWindowAttributes(display, w, &a), 1);
    EXPECT_EQ(a.map_state, IsUnmapped);
    EXPECT_EQ(a.width, 120);
    EXPECT_EQ(a.height, 90);
    EXPECT_EQ(a.depth, 32);
    EXPECT_EQ(a.root, 1u);
    EXPECT_EQ(a.c_class, InputOutput);
    EXPECT_EQ(a.colormap, 1u);
    EXPECT_EQ(static_cast<void*>(a.visual), static_cast<void*>(display));
    // Both mask fields report what XSelectInput was given.
    EXPECT_EQ(a.your_event_mask, ExposureMask | KeyPressMask);
    EXPECT_EQ(a.all_event_masks, ExposureMask | KeyPressMask);
    EXPECT_EQ(a.border_width, 0);
    RECT outer{};
    GetWindowRect(hwnd_of(w), &outer);
    // The position is that of the outer frame on the screen, whereas width and height describe the
    // client area.
    EXPECT_EQ(a.x, outer.left);
    EXPECT_EQ(a.y, outer.top);

    EXPECT_EQ(XMapWindow(display, w), 1);
    EXPECT_TRUE(IsWindowVisible(hwnd_of(w)));
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.map_state, IsViewable);

    EXPECT_EQ(XUnmapWindow(display, w), 1);
    EXPECT_FALSE(IsWindowVisible(hwnd_of(w)));
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.map_state, IsUnmapped);

    XMapWindow(display, w);
    // Fetched before the window is destroyed, because the check that follows needs the old handle.
    HWND hwnd = hwnd_of(w);
    EXPECT_EQ(XDestroyWindow(display, w), 1);
    EXPECT_FALSE(IsWindow(hwnd));
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
    EXPECT_EQ(a.x, 0);
    // The back buffer outlives the window until the display closes.
    unsigned width = 0, height = 0;
    EXPECT_EQ(XGetGeometry(display, w, nullptr, nullptr, nullptr, &width, &height, nullptr, nullptr), 1);
    EXPECT_EQ(width, 120u);
    EXPECT_EQ(height, 90u);
    EXPECT_NE(find_drawable(w)->pixels, nullptr);
    // The record that remains is enough for XGetGeometry, but calls that need a real window fail
    // from here on.
    EXPECT_EQ(XMapWindow(display, w), 0);
    EXPECT_EQ(XFlush(display), 0);
    EXPECT_EQ(XGetWindowAttributes(display, w, nullptr), 0);
}

TEST_F(DisplayTest, UnknownIdsChangeNothing) {
    Window w = make_window();
    // Zero, the first id past the end and one far beyond it.
    const Window unknown[] = {0, w + 1, 0x7FFFFFFF};
    for (Window id : unknown) {
        XWindowAttributes a;
        unsigned width = 77;
        EXPECT_EQ(XMapWindow(display, id), 0) << id;
        EXPECT_EQ(XUnmapWindow(display, id), 0) << id;
        EXPECT_EQ(XDestroyWindow(display, id), 0) << id;
        EXPECT_EQ(XResizeWindow(display, id, 10, 10), 0) << id;
        EXPECT_EQ(XMoveResizeWindow(display, id, 0, 0, 10, 10), 0) << id;
        EXPECT_EQ(XClearWindow(display, id), 0) << id;
        EXPECT_EQ(XGetWindowAttributes(display, id, &a), 0) << id;
        EXPECT_EQ(XGetGeometry(display, id, nullptr, nullptr, nullptr, &width, nullptr, nullptr, nullptr), 0) << id;
        // A failed query leaves its outputs alone.
        EXPECT_EQ(width, 77u);
        // These report success whatever the id.
        EXPECT_EQ(XStoreName(display, id, "x"), 1) << id;
        EXPECT_EQ(XSelectInput(display, id, KeyPressMask), 1) << id;
        EXPECT_EQ(XSetWMProtocols(display, id, nullptr, 0), 1) << id;
        EXPECT_EQ(XMoveWindow(display, id, 1, 1), 1) << id;
        EXPECT_EQ(XRaiseWindow(display, id), 1) << id;
        EXPECT_EQ(XSetWindowBackground(display, id, 1), 1) << id;
    }
    // The root has a record but no window.
    EXPECT_EQ(XMapWindow(display, 1), 0);
    // The root and w: none of these calls added or removed a record.
    EXPECT_EQ(layer().drawables.size(), 2u);
}

TEST_F(DisplayTest, TitleIsConvertedFromUtf8) {
    Window w = make_window();
    // The bytes E2 80 93 encode U+2013 and C3 BC encode U+00FC, so five bytes become two wide
    // characters.
    EXPECT_EQ(XStoreName(display, w, "voltrace \xE2\x80\x93 gr\xC3\xBCn"), 1);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd_of(w), title, 64);
    EXPECT_STREQ(title, L"voltrace \u2013 gr\u00FCn");
    EXPECT_EQ(widen(nullptr), L"");
    // With a length, only that many bytes are converted.
    EXPECT_EQ(widen("abc", 2), L"ab");
    EXPECT_EQ(widen("\xFF"), L"\uFFFD"); // malformed bytes are replaced, not refused
}

TEST_F(DisplayTest, ResizeKeepsTheTopLeftPicture) {
    // Large enough for Windows' minimum tracking size of an overlapped window.
    const int w0 = 200, h0 = 100;
    Window w = make_window(w0, h0, 0x0000FF);
    // Selected before the resize, because the ConfigureNotify checked below is wanted by this
    // mask.
    XSelectInput(display, w, StructureNotifyMask);
    // The record stays where it is through every resize, but its pixels pointer may change, so the
    // pixels are reached through d each time.
    DrawableImpl* d = find_drawable(w);
    // Gives each pixel a value of its own, as x stays below 4096: (149, 79) becomes 0x4F095. A
    // picture that was shifted, or copied with the wrong row length, would therefore be noticed.
    auto picture = [](int x, int y) { return static_cast<uint32_t>((y << 12) | x); };
    for (int y = 0; y < h0; ++y)
        for (int x = 0; x < w0; ++x) d->pixels[y * w0 + x] = picture(x, y);

    EXPECT_EQ(XResizeWindow(display, w, 300, 150), 1);
    RECT client{};
    GetClientRect(hwnd_of(w), &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 150);
    ASSERT_EQ(d->width, 300);
    ASSERT_EQ(d->height, 150);
    size_t wrong = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x) {
            // The old 200 x 100 area keeps its picture, and the new strips at the right and below
            // get the window's background.
            uint32_t want = (x < w0 && y < h0) ? picture(x, y) : 0x0000FFu;
            wrong += pixel_at(w, x, y) != want;
        }
    EXPECT_EQ(wrong, 0u);
    // The size change reached the window procedure and became one event.
    std::vector<XEvent> events = drain();
    // Exactly one: the resize must not be reported both by the X call and by the window procedure.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ConfigureNotify);
    EXPECT_EQ(events[0].xconfigure.window, w);
    EXPECT_EQ(events[0].xconfigure.event, w);
    EXPECT_EQ(events[0].xconfigure.width, 300);
    EXPECT_EQ(events[0].xconfigure.height, 150);

    // Shrinking crops at the right and bottom.
    XResizeWindow(display, w, 150, 80);
    ASSERT_EQ(d->width, 150);
    ASSERT_EQ(d->height, 80);
    EXPECT_EQ(pixel_at(w, 0, 0), picture(0, 0));
    EXPECT_EQ(pixel_at(w, 149, 79), picture(149, 79));

    // resize_dib itself refuses empty sizes and keeps the buffer.
    uint32_t* before = d->pixels;
    resize_dib(*d, 0, 5);
    resize_dib(*d, 5, -1);
    // Asking for the present size keeps the buffer as well, so the pointer is still the same.
    resize_dib(*d, 150, 80);
    EXPECT_EQ(d->pixels, before);
    EXPECT_EQ(d->width, 150);
}

TEST_F(DisplayTest, MovesPlaceTheOuterCorner) {
    Window w = make_window(200, 120);
    EXPECT_EQ(XMoveWindow(display, w, 130, 70), 1);
    XWindowAttributes a;
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.x, 130);
    EXPECT_EQ(a.y, 70);
    EXPECT_EQ(XMoveResizeWindow(display, w, 10, 15, 240, 160), 1);
    XGetWindowAttributes(display, w, &a);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 15);
    // The size given is that of the client area, although the position given is that of the frame.
    EXPECT_EQ(a.width, 240);
    EXPECT_EQ(a.height, 160);
    XMapWindow(display, w);
    EXPECT_EQ(XRaiseWindow(display, w), 1);
    EXPECT_TRUE(IsWindowVisible(hwnd_of(w)));
}

// The client area's corner on the screen, as Win32 reports it; the root is
// the screen itself.
TEST_F(DisplayTest, CoordinatesTranslateThroughTheScreen) {
    Window a = make_window(200, 120);
    Window b = make_window(100, 80);
    // Moves b so that the two windows do not simply share one place on the screen.
    XMoveWindow(display, b, 300, 200);
    XMapWindow(display, a);
    XMapWindow(display, b);
    POINT corner{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd_of(a), &corner));
    int x = 0, y = 0;
    Window child = 7;
    // From a window to the root, the window's client corner is added. The child output is set to
    // None, replacing the 7.
    ASSERT_TRUE(XTranslateCoordinates(display, a, 1, 5, 6, &x, &y, &child));
    EXPECT_EQ(x, corner.x + 5);
    EXPECT_EQ(y, corner.y + 6);
    EXPECT_EQ(child, static_cast<Window>(None));
    // x and y serve as input and output at once, which works because the inputs are passed by
    // value. The result undoes the step before.
    ASSERT_TRUE(XTranslateCoordinates(display, 1, a, x, y, &x, &y, nullptr));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    POINT other{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd_of(b), &other));
    ASSERT_TRUE(XTranslateCoordinates(display, a, b, 0, 0, &x, &y, nullptr));
    // Goes through the screen: a's corner is added and b's subtracted. With corners at (50, 60)
    // and (300, 200), a's origin would be (-250, -140) in b.
    EXPECT_EQ(x, corner.x - other.x);
    EXPECT_EQ(y, corner.y - other.y);
    EXPECT_FALSE(XTranslateCoordinates(display, a, 999, 0, 0, &x, &y, nullptr));
}

TEST_F(DisplayTest, BackgroundChangesOnlyWhatIsClearedLater) {
    Window w = make_window(3, 3, 0x111111);
    EXPECT_EQ(XSetWindowBackground(display, w, 0x222222), 1);
    // Setting the background only stores it. The pixels keep the old colour until XClearWindow
    // fills the buffer.
    EXPECT_EQ(pixel_at(w, 1, 1), 0x111111u);
    EXPECT_EQ(XClearWindow(display, w), 1);
    EXPECT_EQ(pixel_at(w, 0, 0), 0x222222u);
    EXPECT_EQ(pixel_at(w, 2, 2), 0x222222u);
}

TEST_F(DisplayTest, RequestCounterAdvancesWithFlushes) {
    EXPECT_EQ(XNextRequest(nullptr), 0u);
    unsigned long first = XNextRequest(display);
    // Asking for the number spends it, so two calls in a row differ by one.
    EXPECT_EQ(XNextRequest(display), first + 1);
    XFlush(display);
    // The flush took first + 2, which leaves first + 3 for this call. XSync then takes first + 4
    // in the same way.
    EXPECT_EQ(XNextRequest(display), first + 3);
    XSync(display, False);
    EXPECT_EQ(XNextRequest(display), first + 5);
}

TEST_F(DisplayTest, CloseReleasesEverythingAndReopenStartsAfresh) {
    Window w = make_window();
    HWND hwnd = hwnd_of(w);
    XMapWindow(display, w);
    XEvent e{};
    e.type = ClientMessage;
    // Leaves an event waiting, so that closing has something to discard.
    enqueue(e);
    Atom atom = XInternAtom(display, "_KEEP_ME", False);
    // Read after the first enqueue, so that the serial spent by the next one can be measured.
    uint32_t serial = layer().serial;

    EXPECT_EQ(XCloseDisplay(display), 0);
    EXPECT_EQ(layer().display, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(layer().drawables.empty());
    EXPECT_EQ(XPending(nullptr), 0);
    // Events built with no display are dropped but spend their serial.
    enqueue(e);
    EXPECT_EQ(layer().serial, serial + 1);

    display = XOpenDisplay(nullptr);
    EXPECT_EQ(XPending(display), 0);
    EXPECT_EQ(layer().drawables.size(), 1u);
    EXPECT_TRUE(find_drawable(1)->is_root);
    // The class registered by the first open still serves.
    EXPECT_EQ(make_window(), 2u);
    EXPECT_EQ(XInternAtom(display, "_KEEP_ME", True), atom);
    // Reopening neither resets the serial nor spends one.
    EXPECT_EQ(layer().serial, serial + 1);
}

TEST_F(DisplayTest, LockNestsAndExcludesOtherThreads) {
    EXPECT_EQ(XLockDisplay(display), 0);
    EXPECT_EQ(XLockDisplay(display), 0);
    bool other_got_it = true;
    // try_lock returns at once where lock would block and keep join waiting for ever. It has to
    // run on another thread, because the holder itself may lock again.
    std::thread other([&] { other_got_it = layer().mu.try_lock(); if (other_got_it) layer().mu.unlock(); });
    other.join();
    EXPECT_FALSE(other_got_it);
    // Display calls of the holder still run.
    EXPECT_EQ(make_window(), 2u);
    // Each lock needs its own unlock; the display is free for other threads only after the second.
    EXPECT_EQ(XUnlockDisplay(display), 0);
    EXPECT_EQ(XUnlockDisplay(display), 0);
    std::thread again([&] { other_got_it = layer().mu.try_lock(); if (other_got_it) layer().mu.unlock(); });
    again.join();
    EXPECT_TRUE(other_got_it);
}

} // namespace
