/*
 * Pins down how names are interned: atoms are numbered from 100 upward, one for each new name, and
 * keep their meaning when the display is closed. The table belongs to the process, so the first
 * test depends on running before anything else has interned a name, while the later tests compare
 * only with atoms they obtained themselves.
 */
#include <cstring>

#include "tests/x11_win32/layer_fixture.hpp"

namespace {

TEST(Atoms, NumberedFromOneHundredInOrderOfFirstInterning) {
    // Nothing else in this process has interned a name before.
    EXPECT_EQ(XInternAtom(nullptr, "WM_DELETE_WINDOW", True), 0u);
    EXPECT_EQ(XInternAtom(nullptr, "WM_DELETE_WINDOW", False), 100u);
    EXPECT_EQ(XInternAtom(nullptr, "WM_PROTOCOLS", False), 101u);
    EXPECT_EQ(XInternAtom(nullptr, "WM_DELETE_WINDOW", False), 100u);
    EXPECT_EQ(XInternAtom(nullptr, "WM_DELETE_WINDOW", True), 100u);
    EXPECT_EQ(XInternAtom(nullptr, "_NEXT", False), 102u); // repeats did not advance the counter

    char* name = XGetAtomName(nullptr, 101);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "WM_PROTOCOLS");
    EXPECT_EQ(XFree(name), 1);
    // 100 to 102 are taken by now, so 99 and 103 are the nearest numbers on either side that have
    // no name.
    EXPECT_EQ(XGetAtomName(nullptr, 99), nullptr);
    EXPECT_EQ(XGetAtomName(nullptr, 103), nullptr);
}

TEST(Atoms, NullNameIsLookedUpButNeverCreated) {
    EXPECT_EQ(XInternAtom(nullptr, nullptr, False), 0u);
    Atom empty = XInternAtom(nullptr, "", False);
    EXPECT_NE(empty, 0u);
    EXPECT_EQ(XInternAtom(nullptr, nullptr, True), empty);
}

TEST(Atoms, SurviveClosingTheDisplay) {
    Display* display = XOpenDisplay(nullptr);
    Atom before = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom fresh = XInternAtom(display, "_SURVIVOR", False);
    XCloseDisplay(display);
    display = XOpenDisplay(nullptr);
    EXPECT_EQ(XInternAtom(display, "WM_DELETE_WINDOW", True), before);
    EXPECT_EQ(XInternAtom(display, "_SURVIVOR", True), fresh);
    // The counter survives as well: one that restarted on reopening would not give the number
    // right after fresh.
    EXPECT_EQ(XInternAtom(display, "_AFTER", False), fresh + 1);
    XCloseDisplay(display);
}

} // namespace
