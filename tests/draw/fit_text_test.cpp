// Caption shortening and text widths without a font.
#include <gtest/gtest.h>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"

namespace {

TEST(TextWidthCached, NullFontMeasuresEightPixelsPerByte) {
    const int hits = xf::text_cache_hits(), misses = xf::text_cache_misses();
    EXPECT_EQ(xf::text_width_cached(nullptr, "hello"), 40);
    EXPECT_EQ(xf::text_width_cached(nullptr, ""), 0);
    EXPECT_EQ(xf::text_width_cached(nullptr, "\xc3\xa9"), 16);  // bytes, not characters
    // Neither cached nor counted.
    EXPECT_EQ(xf::text_cache_hits(), hits);
    EXPECT_EQ(xf::text_cache_misses(), misses);
    EXPECT_EQ(xf::text_cache_size(), 0u);
}

TEST(FitText, WithoutAFont) {
    const SStyle no_font;  // 8 pixels per byte
    const struct {
        const char* text;
        int max_width;
        const char* fitted;
    } cases[] = {
        {"Show example data", 60, "Show\u2026"},          // 4 x 8 + 3 x 8 = 56
        {"Show example data", 20, "Sh"},                 // no room for the ellipsis: 2 x 8
        {"Show example data", 0, ""},
        {"Show example data", -5, ""},
        {"Show example data", 136, "Show example data"}, // exactly 17 x 8
        {"Show example data", 135, "Show example\u2026"}, // the space before it goes too
        {"Show example data", 24, "\u2026"},              // only the ellipsis fits
        {"Show example data", 23, "Sh"},
        {"Show example data", 7, ""},                    // not even one byte
        {"", 10, ""},
        {"Refresh", 56, "Refresh"},
        // A character of several bytes goes whole, never leaving half of it.
        {"abc\u00e9\u00e9\u00e9", 64, "abc\u00e9\u2026"}, // 3 + 2 + 3 bytes = 64
        {"abc\u00e9\u00e9\u00e9", 63, "abc\u2026"},
        {"\u00e9\u00e9\u00e9", 20, "\u00e9"},            // no room for the ellipsis
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xf::fit_text(no_font, c.text, c.max_width), c.fitted)
            << '"' << c.text << "\" at " << c.max_width;
    }
}

}  // namespace
