#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mosskit/runtime/png.hpp"
#include "tests/runtime/png_read.hpp"

#if defined(MK_HAVE_LIBPNG)
#include <png.h>
#endif

namespace fs = std::filesystem;

namespace {

class PngWriter : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mk_png_" + std::to_string(std::random_device{}()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

std::vector<std::uint8_t> noise(int width, int height, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (auto& b : rgb) b = static_cast<std::uint8_t>(gen());
    return rgb;
}

#if defined(MK_HAVE_LIBPNG)
// What a standard decoder makes of the file, as 8-bit RGB.
std::vector<std::uint8_t> libpng_decode(const std::string& file, std::uint32_t& width, std::uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = image.width;
    height = image.height;
    return rgb;
}
#endif

struct SizeCase {
    int width, height;
    std::vector<std::uint32_t> blocks;  // expected stored block lengths
};

}  // namespace

TEST_F(PngWriter, DecodesToTheSamePixelsWithExactFraming) {
    const SizeCase cases[] = {
        {1, 1, {4}},
        {200, 150, {65535, 24615}},  // 90150 bytes of rows
        {428, 51, {65535}},          // exactly one full block, which is the last
        {1, 16384, {65535, 1}},      // one byte more than a block
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<std::uint8_t> rgb = noise(c.width, c.height, static_cast<unsigned>(c.width * 7 + c.height));
        const std::string file = path("img.png");
        std::string error;
        ASSERT_TRUE(mk_write_png_rgb(file, c.width, c.height, rgb, error)) << error;

        const mktest::StoredPng png = mktest::read_stored_png(file);
        ASSERT_EQ(png.problem, "");
        EXPECT_EQ(png.width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(png.height, static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(png.block_lengths, c.blocks);
        EXPECT_EQ(png.rgb, rgb);
        const std::size_t rows = static_cast<std::size_t>(c.height) * (1 + c.width * 3);
        EXPECT_EQ(png.file_size, rows + 5 * c.blocks.size() + 63);
#if defined(MK_HAVE_LIBPNG)
        std::uint32_t w = 0, h = 0;
        EXPECT_EQ(libpng_decode(file, w, h), rgb);
        EXPECT_EQ(w, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(h, static_cast<std::uint32_t>(c.height));
#endif
    }
}

TEST_F(PngWriter, KnownChecksumsOfAOnePixelImage) {
    // One red pixel: the rows are 00 FF 00 00.
    const std::string file = path("red.png");
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(file, 1, 1, {0xFF, 0x00, 0x00}, error)) << error;
    const std::uint8_t rows[] = {0x00, 0xFF, 0x00, 0x00};
    EXPECT_EQ(mktest::reference_adler32(rows, 4), 0x03010100u);
    const std::uint8_t iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(mktest::reference_crc32(iend, 4), 0xAE426082u);
    EXPECT_EQ(mktest::read_stored_png(file).problem, "");
}

// The file is written beside the target and renamed over it (over an
// existing file too, which Windows' rename refuses), leaving nothing else.
TEST_F(PngWriter, CreatesMissingDirectoriesAndReplacesAnOldFile) {
    const std::string file = path("a/b/shot.png");
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(file, 30, 20, noise(30, 20, 1), error)) << error;
    ASSERT_TRUE(mk_write_png_rgb(file, 2, 2, noise(2, 2, 2), error)) << error;
    const mktest::StoredPng png = mktest::read_stored_png(file);
    EXPECT_EQ(png.problem, "");
    EXPECT_EQ(png.rgb, noise(2, 2, 2));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "a" / "b")) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"shot.png"});
}

#if !defined(_WIN32)
// A symbolic link is written through, as opening it would, not replaced.
TEST_F(PngWriter, WritesThroughASymbolicLink) {
    std::ofstream(path("real.png")) << "old";
    fs::create_symlink(path("real.png"), path("link.png"));
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(path("link.png"), 2, 2, noise(2, 2, 3), error)) << error;
    EXPECT_TRUE(fs::is_symlink(path("link.png")));
    EXPECT_EQ(mktest::read_stored_png(path("real.png")).rgb, noise(2, 2, 3));
}
#endif

TEST_F(PngWriter, UnwritablePathsFailWithTheScreenshotMessageAndReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {{dir_.string(), "not a regular file (directory)"}};
#if !defined(_WIN32)
    // A device must never be replaced by the finished file.
    cases.push_back({"/dev/full", "not a regular file (character device)"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(mk_write_png_rgb(c.path, 64, 64, noise(64, 64, 3), error));
        EXPECT_EQ(error, "cannot write screenshot " + c.path + ": " + c.reason);
    }
#if !defined(_WIN32)
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
#endif
}

TEST_F(PngWriter, RefusesABufferThatDoesNotMatchTheSize) {
    struct Bad {
        int width, height;
        std::size_t bytes;
    };
    const Bad cases[] = {{10, 10, 299}, {10, 10, 301}, {0, 5, 0}, {5, -1, 15}, {65536, 65536, 3}};
    for (const Bad& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string file = path("bad.png");
        std::string error;
        EXPECT_FALSE(mk_write_png_rgb(file, c.width, c.height, std::vector<std::uint8_t>(c.bytes, 7), error));
        EXPECT_NE(error, "");
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(PngReader, CatchesACorruptedFile) {
    // Guards the reader itself: flipping one data byte must be noticed.
    const fs::path file = fs::temp_directory_path() / ("mk_png_corrupt_" + std::to_string(std::random_device{}()) + ".png");
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(file.string(), 4, 4, noise(4, 4, 9), error)) << error;
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(60);
        f.put('\x55');
    }
    EXPECT_NE(mktest::read_stored_png(file.string()).problem, "");
    fs::remove(file);
}
