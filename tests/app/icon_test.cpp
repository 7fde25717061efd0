// The desktop icon (data/voltrace.svg) and the window icon (app/icon_art.cpp)
// are two drawings of one picture; they must not drift apart.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/icon_art.hpp"
#include "tests/app/app_fixture.hpp"

namespace {

// The PNG at path as 0xAARRGGBB pixels, or empty when it cannot be read.
std::vector<uint32_t> read_rgba(const std::string& path, int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGRA; // memory order B, G, R, A: 0xAARRGGBB words
    if (static_cast<int>(image.width) != size || static_cast<int>(image.height) != size) {
        png_image_free(&image);
        return {};
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// A channel weighted by alpha, so fully transparent pixels of any colour agree.
int premultiplied(uint32_t pixel, int shift) {
    return static_cast<int>(((pixel >> shift) & 0xFF) * (pixel >> 24) / 255);
}

TEST(Icon, TheSvgAndTheWindowIconShowTheSamePicture) {
    const std::string rsvg = MK_RSVG_CONVERT;
    if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin)";
    apptest::ScratchDir scratch;
    for (int size : {16, 48, 128}) {
        std::string png = (scratch.path() / ("icon" + std::to_string(size) + ".png")).string();
        std::string command = rsvg + " -w " + std::to_string(size) + " -h " + std::to_string(size) +
                              " -o '" + png + "' '" MK_ICON_SVG "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<uint32_t> drawn = read_rgba(png, size);
        ASSERT_EQ(drawn.size(), static_cast<size_t>(size) * size) << "unreadable " << png;
        std::vector<uint32_t> art = icon_pixels(size);

        // Both anti-alias their edges their own way, so edge pixels differ a
        // little; a shape moved by one canvas unit (1/64) already fails.
        long total = 0;
        int far_off = 0;
        for (size_t i = 0; i < art.size(); ++i) {
            int worst = 0;
            for (int shift : {0, 8, 16, 24}) {
                int a = shift == 24 ? static_cast<int>(art[i] >> 24) : premultiplied(art[i], shift);
                int b = shift == 24 ? static_cast<int>(drawn[i] >> 24) : premultiplied(drawn[i], shift);
                worst = std::max(worst, std::abs(a - b));
                total += std::abs(a - b);
            }
            if (worst > 64) ++far_off;
        }
        double mean = static_cast<double>(total) / (art.size() * 4);
        EXPECT_LT(mean, 1.0) << size << " px";
        EXPECT_LE(far_off, static_cast<int>(art.size() / 400)) << size << " px";
    }
}

}  // namespace

// The window icon is drawn at build time; what the program sets must be the
// art at every size, in the property's layout.
TEST(Icon, ThePreparedWindowIconIsTheArtAtEverySize) {
    std::span<const unsigned long> prepared = prepared_window_icon();
    std::vector<unsigned long> drawn = icon_property(kIconSizes);
    ASSERT_EQ(prepared.size(), drawn.size());
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), prepared.begin()));
    EXPECT_EQ(prepared[0], 16u);  // the first image: 16 x 16
    EXPECT_EQ(prepared[1], 16u);
}
