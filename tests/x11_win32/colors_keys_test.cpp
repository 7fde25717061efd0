/*
 * Checks the colour and keysym conversions, which need no open display; the colour calls are given
 * a null one. Colours go both ways between 16-bit channels and packed 0xRRGGBB pixels, and keysyms
 * both ways between codes and names. The two keysym directions are not mirror images: XK_F1 has
 * the name "F1" but that name gives 0, and code 0x20 is named " " while it is found under "space".
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "x11_win32/xlib.h"

namespace {

TEST(ColorsTest, AllocationTakesTheHighByteOfEachChannel) {
    XColor c{};
    c.red = 0xFFFF;
    c.green = 0x8000;
    c.blue = 0x00FF;
    // The flags do not select channels: green and blue reach the pixel although only DoRed is set.
    c.flags = DoRed;
    ASSERT_EQ(XAllocColor(nullptr, 1, &c), 1);
    // Shifting right by 8 turns 0xFFFF, 0x8000 and 0x00FF into 0xFF, 0x80 and 0x00. The low byte
    // is dropped, not rounded, or blue would be 0x01.
    EXPECT_EQ(c.pixel, 0xFF8000u);
    EXPECT_EQ(c.red, 0xFFFF);  // channels and flags left as they were
    EXPECT_EQ(c.green, 0x8000);
    EXPECT_EQ(c.blue, 0x00FF);
    EXPECT_EQ(c.flags, DoRed);
    EXPECT_EQ(XAllocColor(nullptr, 1, nullptr), 0);

    XColor q{};
    q.pixel = 0x123456;
    q.flags = DoBlue;
    ASSERT_EQ(XQueryColor(nullptr, 1, &q), 1);
    // Each byte is repeated to fill 16 bits: 0x12 * 257 is 0x1212, so 0xFF reaches the full 0xFFFF
    // and 0 stays 0.
    EXPECT_EQ(q.red, 0x1212);
    EXPECT_EQ(q.green, 0x3434);
    EXPECT_EQ(q.blue, 0x5656);
    EXPECT_EQ(q.flags, DoBlue);
    EXPECT_EQ(XQueryColor(nullptr, 1, nullptr), 0);

    XColor many[2] = {};
    many[0].pixel = 0xFF0080;
    many[1].pixel = 0x000000;
    ASSERT_EQ(XQueryColors(nullptr, 1, many, 2), 1);
    EXPECT_EQ(many[0].red, 0xFFFF);
    EXPECT_EQ(many[0].green, 0x0000);
    EXPECT_EQ(many[0].blue, 0x8080);
    EXPECT_EQ(many[1].red, 0);
}

TEST(ColorsTest, TwelveNamesMatchedExactly) {
    struct Case {
        const char* name;
        Status found;
        unsigned long pixel;
    };
    // The failing entries show that case counts, that blanks are not trimmed and that hexadecimal
    // notation is not parsed.
    const Case cases[] = {
        {"black", 1, 0x000000},  {"white", 1, 0xFFFFFF},   {"red", 1, 0xFF0000},
        {"green", 1, 0x00FF00},  {"blue", 1, 0x0000FF},    {"yellow", 1, 0xFFFF00},
        {"cyan", 1, 0x00FFFF},   {"magenta", 1, 0xFF00FF}, {"gray", 1, 0x808080},
        {"grey", 1, 0x808080},   {"orange", 1, 0xFFA500},  {"purple", 1, 0x800080},
        {"Red", 0, 0},           {"#ff0000", 0, 0},        {"navy", 0, 0},
        {"", 0, 0},              {nullptr, 0, 0},          {"red ", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        XColor screen{}, exact{};
        // Seeded so that a failed lookup is seen to overwrite both records with black instead of
        // leaving them alone. The flags must survive in either case.
        screen.pixel = exact.pixel = 0xDEAD;
        screen.red = exact.blue = 7;
        screen.flags = DoGreen;
        EXPECT_EQ(XAllocNamedColor(nullptr, 1, c.name, &screen, &exact), c.found);
        EXPECT_EQ(screen.pixel, c.pixel);
        EXPECT_EQ(exact.pixel, c.pixel);
        // For orange, 0xFFA500, green is 0xA5 * 257 = 0xA5A5.
        EXPECT_EQ(screen.red, ((c.pixel >> 16) & 0xFF) * 257);
        EXPECT_EQ(exact.green, ((c.pixel >> 8) & 0xFF) * 257);
        EXPECT_EQ(exact.blue, (c.pixel & 0xFF) * 257);
        EXPECT_EQ(screen.flags, DoGreen);
    }
    EXPECT_EQ(XAllocNamedColor(nullptr, 1, "orange", nullptr, nullptr), 1);
}

TEST(KeysymsTest, NamesFromKeysyms) {
    struct Case {
        KeySym keysym;
        const char* name;  // null: no name
    };
    // The nameless codes sit at the edges of the ranges: 0x1F and 0x7F enclose printable ASCII,
    // and 0xFFBD and 0xFFE1 lie just outside F1 (0xFFBE) to F35 (0xFFE0).
    const Case cases[] = {
        {XK_BackSpace, "BackSpace"}, {XK_Tab, "Tab"},        {XK_Return, "Return"},
        {XK_Escape, "Escape"},       {XK_Delete, "Delete"},  {XK_Home, "Home"},
        {XK_Left, "Left"},           {XK_Up, "Up"},          {XK_Right, "Right"},
        {XK_Down, "Down"},           {XK_Page_Up, "Page_Up"}, {XK_Page_Down, "Page_Down"},
        {XK_End, "End"},             {XK_Insert, "Insert"},  {XK_F1, "F1"},
        {XK_F11, "F11"},             {XK_F35, "F35"},        {0x20, " "},
        {'a', "a"},                  {'~', "~"},             {XK_KP_Enter, nullptr},
        {0x1F, nullptr},             {0x7F, nullptr},        {0xFFE1, nullptr},
        {0, nullptr},                {0xFFBD, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        const char* name = XKeysymToString(c.keysym);
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr);
    }
}

TEST(KeysymsTest, NamesLiveInABufferPerThread) {
    const char* mine = XKeysymToString(XK_F2);
    std::string other;
    // Copied into a string inside the thread, because a per-thread buffer ends with its thread.
    // With one shared buffer, mine would now read "Escape".
    std::thread([&] { other = XKeysymToString(XK_Escape); }).join();
    EXPECT_STREQ(mine, "F2");
    EXPECT_EQ(other, "Escape");
}

TEST(KeysymsTest, KeysymsFromNames) {
    struct Case {
        const char* name;
        KeySym keysym;
    };
    // A single character stands for its own code, including the Latin-1 byte 0xE9. Longer names
    // must match exactly, so "return" fails.
    const Case cases[] = {
        {"BackSpace", 0xFF08}, {"Tab", 0xFF09},      {"Return", 0xFF0D},    {"Escape", 0xFF1B},
        {"Delete", 0xFFFF},    {"Home", 0xFF50},     {"Left", 0xFF51},      {"Up", 0xFF52},
        {"Right", 0xFF53},     {"Down", 0xFF54},     {"Page_Up", 0xFF55},   {"Page_Down", 0xFF56},
        {"End", 0xFF57},       {"Insert", 0xFF63},   {"space", 0x20},       {"a", 0x61},
        {"\xe9", 0xE9},        {"F1", 0},            {"return", 0},         {"", 0},
        {nullptr, 0},          {"Prior", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(XStringToKeysym(c.name), c.keysym);
    }
}

}  // namespace
