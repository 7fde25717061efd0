// The X text functions against a private Xvfb. The font opened ahead
// (MKXPreloadFont): the font handed out is the one asked for and draws as
// one opened on the spot; a font asked for by another name is opened afresh;
// the connection still closes in order afterwards. Texts drawn between
// MKXBeginText and MKXEndText, on one surface, draw as each drawn alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/pixels.hpp"
#include "tests/support/x_session.hpp"

namespace {

constexpr const char* kLarge = "DejaVu Sans Mono:pixelsize=20";
constexpr const char* kSmall = "DejaVu Sans Mono:pixelsize=13";
constexpr const char* kText = "Preloaded 0123 W";

// A white pixmap of d with a context that draws black, and its pixels.
class Canvas {
public:
    Canvas(Display* d, unsigned width, unsigned height) : d_(d), width_(width), height_(height) {
        const int screen = MKXDefaultScreen(d);
        pixmap = XCreatePixmap(d, MKXRootWindow(d, screen), width, height,
                               static_cast<unsigned>(MKXDefaultDepth(d, screen)));
        gc = XCreateGC(d, pixmap, 0, nullptr);
        XSetForeground(d, gc, MKXWhitePixel(d, screen));
        XFillRectangle(d, pixmap, gc, 0, 0, width, height);
        XSetForeground(d, gc, MKXBlackPixel(d, screen));
    }
    ~Canvas() {
        XFreeGC(d_, gc);
        XFreePixmap(d_, pixmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    std::vector<std::uint32_t> pixels() const {
        return mktest::read_pixels(d_, pixmap, 0, 0, static_cast<int>(width_), static_cast<int>(height_)).px;
    }
    Pixmap pixmap = 0;
    GC gc = nullptr;

private:
    Display* d_;
    unsigned width_, height_;
};

// The pixels of kText drawn in black with font on white, in a pixmap of d.
std::vector<std::uint32_t> drawn_text(Display* d, MKXFont* font) {
    Canvas canvas(d, 240, 40);
    MKXDrawText(d, canvas.pixmap, canvas.gc, font, 4, 28, kText, static_cast<int>(std::strlen(kText)), nullptr);
    return canvas.pixels();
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
    // font, of d, measures and draws as name opened on the spot.
    void expect_as_opened_on_the_spot(Display* d, MKXFont* font, const char* name) {
        ASSERT_NE(font, nullptr);
        MKXFont* reference = MKXLoadFont(reference_, name);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(font->display, d);
        EXPECT_EQ(font->ascent, reference->ascent);
        EXPECT_EQ(font->descent, reference->descent);
        const int length = static_cast<int>(std::strlen(kText));
        EXPECT_EQ(MKXTextWidth(font, kText, length), MKXTextWidth(reference, kText, length));
        const std::vector<std::uint32_t> pixels = drawn_text(d, font);
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels, drawn_text(reference_, reference));
    }
    mktest::XSession session_{24, 320, 240};
    Display* reference_ = nullptr;
};

TEST_F(FontPreload, TheFontHandedOutDrawsAsOneOpenedOnTheSpot) {
    Display* d = session_.display();
    MKXPreloadFont(d, kLarge);
    expect_as_opened_on_the_spot(d, MKXLoadFont(d, kLarge), kLarge);
}

TEST_F(FontPreload, AnotherNameIsOpenedAfresh) {
    Display* d = session_.display();
    MKXPreloadFont(d, kLarge);
    MKXFont* small = MKXLoadFont(d, kSmall);
    expect_as_opened_on_the_spot(d, small, kSmall);
    // The name preloaded and not taken still opens when it is asked for later.
    MKXFont* large = MKXLoadFont(d, kLarge);
    expect_as_opened_on_the_spot(d, large, kLarge);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_GT(large->ascent, small->ascent);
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
    // The new connection, perhaps at the same address, preloads afresh.
    MKXPreloadFont(d, kSmall);
    expect_as_opened_on_the_spot(d, MKXLoadFont(d, kSmall), kSmall);
}

}  // namespace

// Texts on one shared surface, clipped alike, otherwise and not at all, in
// turns: each is cut as it is alone, whatever clip the one before it left.
TEST(SharedText, EachTextIsCutToItsOwnClip) {
    mktest::XSession session(24, 320, 240);
    Display* d = session.display();
    ASSERT_NE(d, nullptr) << "no private Xvfb";
    MKXFont* font = MKXLoadFont(d, kLarge);
    ASSERT_NE(font, nullptr);
    const XRectangle left{0, 0, 60, 200}, right{150, 0, 90, 200}, narrow{0, 100, 240, 8};
    struct Text {
        int y;
        const XRectangle* clip;
    };
    const Text texts[] = {{24, &left}, {48, &left}, {72, &right}, {96, nullptr}, {120, &left}, {104, &narrow},
                          {144, &narrow}, {168, &right}, {192, nullptr}};
    auto draw = [&](bool shared) {
        Canvas canvas(d, 240, 200);
        if (shared) MKXBeginText(d, canvas.pixmap);
        for (const Text& t : texts)
            MKXDrawText(d, canvas.pixmap, canvas.gc, font, 4, t.y, kText, static_cast<int>(std::strlen(kText)), t.clip);
        if (shared) MKXEndText(d);
        return canvas.pixels();
    };
    const std::vector<std::uint32_t> alone = draw(false);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(draw(true), alone);
}
