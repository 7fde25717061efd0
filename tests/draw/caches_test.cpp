// Font, colour and text-width caches against a private Xvfb. MOSSKIT_NO_CACHE
// is decided once per process, so CTest runs this executable once per value
// and says in MK_TEST_EXPECT_BYPASS whether that value must bypass the caches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mosskit/draw/caches.hpp"
#include "tests/draw/x_spy.hpp"
#include "tests/support/x_session.hpp"

namespace {

// A core X font (the spy sees its loading and measuring) and a fontconfig
// pattern drawn through Xft.
constexpr const char* kCoreFont = "-misc-fixed-medium-r-normal--13-*";
constexpr const char* kScalableFont = "DejaVu Sans Mono:pixelsize=20";

bool expect_bypass() {
    const char* v = std::getenv("MK_TEST_EXPECT_BYPASS");
    return v && std::strcmp(v, "1") == 0;
}

class Caches : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new mktest::XSession(24, 320, 240);
        display_ = session_->display();
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
        display_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(display_, nullptr) << "no private Xvfb";
        xspy::calls() = xspy::Calls{};
    }
    static mktest::XSession* session_;
    static Display* display_;
};
mktest::XSession* Caches::session_ = nullptr;
Display* Caches::display_ = nullptr;

TEST_F(Caches, SwitchIsDecidedOnFirstUse) {
    xf::load_font_cached(display_, "fixed");
    EXPECT_EQ(xf::no_cache(), expect_bypass() ? 1 : 0);
}

TEST_F(Caches, FontsAreLoadedOnceUnlessBypassed) {
    const int hits = xf::font_cache_hits(), misses = xf::font_cache_misses();
    MKXFont* a = xf::load_font_cached(display_, kCoreFont);
    MKXFont* b = xf::load_font_cached(display_, kCoreFont);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    if (expect_bypass()) {
        EXPECT_EQ(xspy::calls().load_query_font, 2);
        EXPECT_EQ(xf::font_cache_misses() - misses, 2);
        EXPECT_EQ(xf::font_cache_hits() - hits, 0);
    } else {
        EXPECT_EQ(a, b);
        EXPECT_EQ(xspy::calls().load_query_font, 1);
        EXPECT_EQ(xf::font_cache_misses() - misses, 1);
        EXPECT_EQ(xf::font_cache_hits() - hits, 1);
    }
}

// A connection's fonts go with it; one opened later, perhaps at the same
// address, gets its own and never a font of the closed one.
TEST_F(Caches, AFontIsNeverHandedToTheNextConnection) {
    const char* const name = "-misc-fixed-medium-r-normal--13-*";
    Display* first = XOpenDisplay(session_->name().c_str());
    ASSERT_NE(first, nullptr);
    MKXFont* old_font = xf::load_font_cached(first, name);
    ASSERT_NE(old_font, nullptr);
    MKXFont* old_scalable = xf::load_font_cached(first, kScalableFont);
    ASSERT_NE(old_scalable, nullptr);
    XCloseDisplay(first);
    // A font still held after its connection closed measures and draws nothing.
    EXPECT_EQ(old_font->display, nullptr);
    EXPECT_EQ(MKXTextWidth(old_scalable, "abc", 3), 0);
    Display* next = XOpenDisplay(session_->name().c_str());
    ASSERT_NE(next, nullptr);
    xspy::calls() = xspy::Calls{};
    MKXFont* font = xf::load_font_cached(next, name);
    EXPECT_EQ(xspy::calls().load_query_font, 1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->display, next);
    EXPECT_EQ(xf::text_width_cached(font, "abc"), MKXTextWidth(font, "abc", 3));
    MKXFont* scalable = xf::load_font_cached(next, kScalableFont);
    ASSERT_NE(scalable, nullptr);
    EXPECT_GT(MKXTextWidth(scalable, "abc", 3), 0);
    if (!expect_bypass()) {
        EXPECT_EQ(xf::load_font_cached(next, name), font);  // kept from now on
    }
    XCloseDisplay(next);
}

TEST_F(Caches, MissingFontsAreAskedForAgain) {
    const int misses = xf::font_cache_misses();
    EXPECT_EQ(xf::load_font_cached(display_, "-nosuch-font-medium-r-normal--99-*"), nullptr);
    EXPECT_EQ(xf::load_font_cached(display_, "-nosuch-font-medium-r-normal--99-*"), nullptr);
    EXPECT_EQ(xspy::calls().load_query_font, 2);
    EXPECT_EQ(xf::font_cache_misses() - misses, 2);
}

TEST_F(Caches, EmptyFontNameLoadsNothing) {
    const int hits = xf::font_cache_hits(), misses = xf::font_cache_misses();
    EXPECT_EQ(xf::load_font_cached(display_, ""), nullptr);
    EXPECT_EQ(xspy::calls().load_query_font, 0);
    EXPECT_EQ(xf::font_cache_hits(), hits);
    EXPECT_EQ(xf::font_cache_misses(), misses);
}

TEST_F(Caches, ColoursAskForTheHighByteOnly) {
    const int screen = MKXDefaultScreen(display_);
    const unsigned long white = xf::alloc_color_cached(display_, screen, 255, 255, 255);
    ASSERT_EQ(xspy::calls().alloc_color, 1);
    const XColor& asked = xspy::calls().last_color_request;
    EXPECT_EQ(asked.red, 65280);
    EXPECT_EQ(asked.green, 65280);
    EXPECT_EQ(asked.blue, 65280);
    EXPECT_EQ(asked.flags, DoRed | DoGreen | DoBlue);
    EXPECT_EQ(white, 0xFFFFFFu);  // 24-bit TrueColor: 0x00RRGGBB

    // Only the low 8 bits of each channel count: 256 + 16 asks for 16 << 8.
    xf::alloc_color_cached(display_, screen, 256 + 16, 0, 0);
    EXPECT_EQ(xspy::calls().last_color_request.red, 16 << 8);
}

TEST_F(Caches, ColoursAreAllocatedOnceUnlessBypassed) {
    const int screen = MKXDefaultScreen(display_);
    const int hits = xf::color_cache_hits(), misses = xf::color_cache_misses();
    const unsigned long a = xf::alloc_color_cached(display_, screen, 12, 34, 56);
    const unsigned long b = xf::alloc_color_cached(display_, screen, 12, 34, 56);
    EXPECT_EQ(a, 0x0C2238u);
    EXPECT_EQ(b, a);
    const int calls = expect_bypass() ? 2 : 1;
    EXPECT_EQ(xspy::calls().alloc_color, calls);
    EXPECT_EQ(xf::color_cache_misses() - misses, calls);
    EXPECT_EQ(xf::color_cache_hits() - hits, 2 - calls);
}

TEST_F(Caches, FailedAllocationGivesBlackAndIsRetried) {
    const int screen = MKXDefaultScreen(display_);
    const int misses = xf::color_cache_misses();
    xspy::calls().fail_alloc = true;
    EXPECT_EQ(xf::alloc_color_cached(display_, screen, 200, 10, 10),
              MKXBlackPixel(display_, screen));
    EXPECT_EQ(xf::alloc_color_cached(display_, screen, 200, 10, 10),
              MKXBlackPixel(display_, screen));
    xspy::calls().fail_alloc = false;
    // Nothing was stored: the next call asks again and gets the real pixel.
    EXPECT_EQ(xf::alloc_color_cached(display_, screen, 200, 10, 10), 0xC80A0Au);
    EXPECT_EQ(xspy::calls().alloc_color, 3);
    EXPECT_EQ(xf::color_cache_misses() - misses, 3);
}

// Xft's width of a text is the sum of its characters' advances: ASCII text
// is summed from advances kept per font, other text is measured by Xft
// whole, and the two must agree, in a proportional face as in a fixed one.
TEST_F(Caches, XftWidthsAddUpWhicheverWayTheyAreMeasured) {
    for (const char* name : {kScalableFont, "DejaVu Sans:pixelsize=17"}) {
        SCOPED_TRACE(name);
        MKXFont* font = MKXLoadFont(display_, name);
        ASSERT_NE(font, nullptr);
        auto width = [font](const std::string& s) { return MKXTextWidth(font, s.data(), static_cast<int>(s.size())); };
        struct Case {
            std::string head, tail;  // the head ASCII, the tail not
        };
        for (const Case& c : {Case{"Watts 41.2", " \xc2\xb0" "C"}, Case{"iiii", "\xe2\x80\xa6"},
                              Case{"WWWW", "\xc3\xa9t\xc3\xa9"}, Case{"", "\xe2\x80\xa6"}}) {
            SCOPED_TRACE(c.head + c.tail);
            EXPECT_GT(width(c.tail), 0);
            EXPECT_EQ(width(c.head + c.tail), width(c.head) + width(c.tail));
            EXPECT_EQ(width(c.tail + c.head), width(c.tail) + width(c.head));
        }
        // Every character counts, once each time it comes.
        EXPECT_EQ(width("iW"), width("i") + width("W"));
        EXPECT_EQ(width("WWW"), 3 * width("W"));
    }
    MKXFont* sans = MKXLoadFont(display_, "DejaVu Sans:pixelsize=17");
    ASSERT_NE(sans, nullptr);
    EXPECT_LT(MKXTextWidth(sans, "iii", 3), MKXTextWidth(sans, "WWW", 3)) << "not a proportional face";
}

TEST_F(Caches, TextWidths) {
    // A core font, whose measuring the spy counts.
    MKXFont* font = xf::load_font_cached(display_, kCoreFont);
    ASSERT_NE(font, nullptr);
    const int hits = xf::text_cache_hits(), misses = xf::text_cache_misses();
    const int w = xf::text_width_cached(font, "Refresh");
    EXPECT_EQ(w, MKXTextWidth(font, "Refresh", 7));
    EXPECT_GT(w, 0);
    EXPECT_EQ(xf::text_width_cached(font, "Refresh"), w);
    // A null font is 8 pixels a byte whatever the switch says.
    EXPECT_EQ(xf::text_width_cached(nullptr, "hello"), 40);
    if (expect_bypass()) {
        // Measured every time, never counted or stored.
        EXPECT_EQ(xspy::calls().text_width, 3);
        EXPECT_EQ(xf::text_cache_hits(), hits);
        EXPECT_EQ(xf::text_cache_misses(), misses);
        EXPECT_EQ(xf::text_cache_size(), 0u);
    } else {
        EXPECT_EQ(xspy::calls().text_width, 2);  // one of them the direct call above
        EXPECT_EQ(xf::text_cache_misses() - misses, 1);
        EXPECT_EQ(xf::text_cache_hits() - hits, 1);
    }
}

TEST_F(Caches, TextKeysTellFontsAndEmbeddedZerosApart) {
    if (expect_bypass()) GTEST_SKIP() << "keys exist only while caching";
    MKXFont* narrow = xf::load_font_cached(display_, kCoreFont);
    MKXFont* wide = xf::load_font_cached(display_, kScalableFont);
    ASSERT_NE(narrow, nullptr);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow->fid, wide->fid);
    EXPECT_EQ(xf::text_width_cached(narrow, "abc"), MKXTextWidth(narrow, "abc", 3));
    EXPECT_EQ(xf::text_width_cached(wide, "abc"), MKXTextWidth(wide, "abc", 3));
    EXPECT_NE(xf::text_width_cached(narrow, "abc"), xf::text_width_cached(wide, "abc"));
    const std::string with_zero("a\0b", 3);
    EXPECT_EQ(xf::text_width_cached(narrow, with_zero), MKXTextWidth(narrow, with_zero.data(), 3));
}

TEST_F(Caches, TextCacheIsEmptiedPastItsBound) {
    MKXFont* font = xf::load_font_cached(display_, kScalableFont);
    ASSERT_NE(font, nullptr);
    if (expect_bypass()) {
        for (int i = 0; i < 10; ++i) xf::text_width_cached(font, "bypass " + std::to_string(i));
        EXPECT_EQ(xf::text_cache_size(), 0u);
        return;
    }
    // Bring the cache to exactly one entry: whatever it holds, it clears
    // itself within 8194 new strings.
    int n = 0;
    do {
        xf::text_width_cached(font, "fill " + std::to_string(n++));
        ASSERT_LT(n, 9000);
    } while (xf::text_cache_size() != 1);
    for (int i = 0; i < 8192; ++i) xf::text_width_cached(font, "bound " + std::to_string(i));
    EXPECT_EQ(xf::text_cache_size(), 8193u);  // 8192 plus the one left after clearing
    xf::text_width_cached(font, "bound 0");      // a hit adds nothing
    EXPECT_EQ(xf::text_cache_size(), 8193u);
    xf::text_width_cached(font, "one more");     // the next new string clears first
    EXPECT_EQ(xf::text_cache_size(), 1u);
    const int hits = xf::text_cache_hits();
    xf::text_width_cached(font, "one more");
    EXPECT_EQ(xf::text_cache_hits() - hits, 1);
}

}  // namespace
