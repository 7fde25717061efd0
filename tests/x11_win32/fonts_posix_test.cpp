// The X text functions' font opened ahead (MKXPreloadFont) against a private
// Xvfb: the font handed out is the one asked for and draws as one opened on
// the spot; a font asked for by another name is opened afresh; the
// connection still closes in order afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/x_session.hpp"

namespace {

constexpr const char* kLarge = "DejaVu Sans Mono:pixelsize=20";
constexpr const char* kSmall = "DejaVu Sans Mono:pixelsize=13";
constexpr const char* kText = "Preloaded 0123 W";

// The pixels of kText drawn in black with font on white, in a pixmap of d.
std::vector<char> drawn_text(Display* d, MKXFont* font) {
    const int screen = MKXDefaultScreen(d);
    const unsigned width = 240, height = 40;
    Pixmap p = XCreatePixmap(d, MKXRootWindow(d, screen), width, height,
                             static_cast<unsigned>(MKXDefaultDepth(d, screen)));
    GC gc = XCreateGC(d, p, 0, nullptr);
    XSetForeground(d, gc, MKXWhitePixel(d, screen));
    XFillRectangle(d, p, gc, 0, 0, width, height);
    XSetForeground(d, gc, MKXBlackPixel(d, screen));
    MKXDrawText(d, p, gc, font, 4, 28, kText, static_cast<int>(std::strlen(kText)), nullptr);
    XImage* image = XGetImage(d, p, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<char> pixels;
    if (image) {
        pixels.assign(image->data, image->data + image->bytes_per_line * image->height);
        XDestroyImage(image);
    }
    XFreeGC(d, gc);
    XFreePixmap(d, p);
    return pixels;
}

class FontPreload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session_.display(), nullptr) << "no private Xvfb";
        MKXPrepareFonts();
        // Fonts opened on the spot, on a connection of their own, to compare with.
        reference_ = XOpenDisplay(session_.name().c_str());
        ASSERT_NE(reference_, nullptr);
    }
    void TearDown() override {
        if (reference_) XCloseDisplay(reference_);
    }
    mktest::XSession session_{24, 320, 240};
    Display* reference_ = nullptr;
};

TEST_F(FontPreload, TheFontHandedOutDrawsAsOneOpenedOnTheSpot) {
    Display* d = session_.display();
    MKXPreloadFont(d, kLarge);
    MKXFont* preloaded = MKXLoadFont(d, kLarge);
    MKXFont* reference = MKXLoadFont(reference_, kLarge);
    ASSERT_NE(preloaded, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(preloaded->display, d);
    EXPECT_EQ(preloaded->ascent, reference->ascent);
    EXPECT_EQ(preloaded->descent, reference->descent);
    const int length = static_cast<int>(std::strlen(kText));
    EXPECT_EQ(MKXTextWidth(preloaded, kText, length), MKXTextWidth(reference, kText, length));
    const std::vector<char> pixels = drawn_text(d, preloaded);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels, drawn_text(reference_, reference));
}

TEST_F(FontPreload, AnotherNameIsOpenedAfresh) {
    Display* d = session_.display();
    MKXPreloadFont(d, kLarge);
    MKXFont* small = MKXLoadFont(d, kSmall);
    MKXFont* small_reference = MKXLoadFont(reference_, kSmall);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(small_reference, nullptr);
    EXPECT_EQ(small->ascent, small_reference->ascent);
    EXPECT_EQ(drawn_text(d, small), drawn_text(reference_, small_reference));
    // The name preloaded and not taken still opens when it is asked for later.
    MKXFont* large = MKXLoadFont(d, kLarge);
    MKXFont* large_reference = MKXLoadFont(reference_, kLarge);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(large_reference, nullptr);
    EXPECT_GT(large->ascent, small->ascent);
    EXPECT_EQ(drawn_text(d, large), drawn_text(reference_, large_reference));
}

// Xft's hook for the connection comes with the font opened on the other
// thread: the connection closes cleanly (the sanitized run watches the
// memory), the text functions forget its font, and the next connection
// preloads afresh.
TEST_F(FontPreload, ThePreloadedFontsConnectionClosesInOrder) {
    Display* d = session_.reconnect();
    ASSERT_NE(d, nullptr);
    MKXPreloadFont(d, kSmall);
    MKXFont* font = MKXLoadFont(d, kSmall);
    ASSERT_NE(font, nullptr);
    ASSERT_FALSE(drawn_text(d, font).empty());
    d = session_.reconnect();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(font->display, nullptr);  // forgotten with its connection
    EXPECT_EQ(MKXTextWidth(font, kText, 4), 0);
    // The new connection at perhaps the same address preloads and draws afresh.
    MKXPreloadFont(d, kSmall);
    MKXFont* again = MKXLoadFont(d, kSmall);
    ASSERT_NE(again, nullptr);
    MKXFont* reference = MKXLoadFont(reference_, kSmall);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(drawn_text(d, again), drawn_text(reference_, reference));
}

}  // namespace
