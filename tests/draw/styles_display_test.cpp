// Registering styles against a private Xvfb: colours, font fallback and the
// message when no font loads at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/style.hpp"
#include "tests/support/x_session.hpp"

namespace {

// A core font: the server's font path decides whether it loads.
const char* const kAppFont = "-misc-fixed-medium-r-normal--13-*";

// One session per test: removing the fonts changes its server for good.
class StylesTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<mktest::XSession>(24, 320, 240);
        m.display = session_->display();
        ASSERT_NE(m.display, nullptr) << "no private Xvfb";
        m.screen = MKXDefaultScreen(m.display);
    }
    // Leaves the server with an empty font path: not even "fixed" loads.
    void remove_all_fonts() {
        char dir[] = "/tmp/mk-nofonts-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        const std::string list = dir_ + "/fonts.dir";
        FILE* f = std::fopen(list.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("0\n", f);
        std::fclose(f);
        char* path[] = {dir};
        XSetFontPath(m.display, path, 1);
        XSync(m.display, False);
    }
    void TearDown() override {
        session_.reset();
        if (!dir_.empty()) {
            std::remove((dir_ + "/fonts.dir").c_str());
            rmdir(dir_.c_str());
        }
    }
    // Registers a style with fixed colours and returns what it printed.
    std::string add(const std::string& name, const std::string& font) {
        testing::internal::CaptureStdout();
        m.add_style_ex(name, {225, 225, 225}, {120, 120, 120}, {60, 60, 60}, {20, 20, 20}, 6, 1,
                       font);
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<mktest::XSession> session_;
    SStyle_Manager m;
    std::string dir_;
};

TEST_F(StylesTest, RegistersColoursPixelsAndFont) {
    EXPECT_EQ(add("default", kAppFont), "");
    ASSERT_EQ(m.styles.size(), 1u);
    const SStyle& s = m.styles[0];
    // 24-bit TrueColor pixels are 0x00RRGGBB.
    EXPECT_EQ(s.bg_pixel, 0xE1E1E1u);
    EXPECT_EQ(s.alt_pixel, 0x787878u);
    EXPECT_EQ(s.line_pixel, 0x3C3C3Cu);
    EXPECT_EQ(s.text_pixel, 0x141414u);
    EXPECT_EQ(s.bg_rgb, (Srgb{225, 225, 225}));
    EXPECT_EQ(s.alt_rgb, (Srgb{120, 120, 120}));
    EXPECT_EQ(s.line_rgb, (Srgb{60, 60, 60}));
    EXPECT_EQ(s.text_rgb, (Srgb{20, 20, 20}));
    EXPECT_TRUE(s.rgb_valid);
    EXPECT_EQ(s.radius, 6);
    EXPECT_EQ(s.line_width, 1);
    EXPECT_EQ(s.name, "default");
    ASSERT_NE(s.font, nullptr);
    EXPECT_EQ(s.font, xf::load_font_cached(m.display, kAppFont));  // from the font cache
    EXPECT_EQ(mk_style_font_height(s), 13);
    // resolve hands out a copy of the record.
    EXPECT_EQ(m.resolve("default").font, s.font);
    EXPECT_EQ(m.resolve("default").bg_pixel, s.bg_pixel);
}

TEST_F(StylesTest, MissingFontFallsBackToFixed) {
    MKXFont* fixed = xf::load_font_cached(m.display, "fixed");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(add("odd", "-nosuch-font-medium-r-normal--77-*"), "");
    EXPECT_EQ(add("unnamed", ""), "");
    ASSERT_EQ(m.styles.size(), 2u);
    EXPECT_EQ(m.styles[0].font, fixed);
    EXPECT_EQ(m.styles[1].font, fixed);
}

TEST_F(StylesTest, SameNameTwiceKeepsBothAndResolvesTheFirst) {
    add("default", kAppFont);
    testing::internal::CaptureStdout();
    m.add_style_ex("default", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 2, 1, kAppFont);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(m.styles.size(), 2u);
    EXPECT_EQ(m.resolve("default").radius, 6);
}

// Run by its own CTest entry, whose fontconfig knows no font: only then can
// "fixed" and "helvetica" fail, as core fonts of a server without any.
TEST_F(StylesTest, NoLoadableFontLeavesTheStyleOut) {
    const char* none = std::getenv("MK_TEST_NO_FONTCONFIG_FONTS");
    if (!none || std::string(none) != "1") GTEST_SKIP() << "fontconfig has fonts in this run";
    remove_all_fonts();
    EXPECT_EQ(add("default", kAppFont),
              "Failed to load any font (tried: -misc-fixed-medium-r-normal--13-*, fixed, "
              "helvetica)\n");
    EXPECT_EQ(add("dark", ""), "Failed to load any font (tried: fixed, helvetica)\n");
    EXPECT_TRUE(m.styles.empty());
    // Widgets naming it get the empty style.
    const SStyle s = m.resolve("default");
    EXPECT_FALSE(s.rgb_valid);
    EXPECT_EQ(s.font, nullptr);
    EXPECT_EQ(s.line_width, 1);
    // Its colours were allocated and stay cached.
    const int hits = xf::color_cache_hits();
    EXPECT_EQ(xf::alloc_color_cached(m.display, m.screen, 225, 225, 225), 0xE1E1E1u);
    EXPECT_EQ(xf::color_cache_hits() - hits, 1);
}

}  // namespace
