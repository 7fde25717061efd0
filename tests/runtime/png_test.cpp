/*
 * Tests mk_write_png_rgb by writing images to disk and examining what lands there. Pixels go in
 * from noise or flat and come back through read_png, and off Windows through libpng as a second
 * opinion. Other tests compare raw bytes, look at how the target path is treated, and expect
 * refusals to carry an error text. The fixture gives each test its own directory, while the last
 * test turns to the reader, since the others depend on it to notice faults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mosskit/runtime/png.hpp"
#include "tests/support/png_read.hpp"

#if !defined(_WIN32)
#include "tests/support/libpng_decode.hpp"
#endif

namespace fs = std::filesystem;

namespace {

class PngWriter : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number and the test's name keep runs going on at the same time out of each
        // other's directories.
        dir_ = fs::temp_directory_path() /
               ("mk_png_" + std::to_string(std::random_device{}()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// The same arguments give the same bytes on each call, so a test can call this again for the
// expected pixels instead of keeping a copy.
std::vector<std::uint8_t> noise(int width, int height, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (auto& b : rgb) b = static_cast<std::uint8_t>(gen());
    return rgb;
}

// A window-like picture: a flat background with a few bands of another colour.
std::vector<std::uint8_t> flat(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 0xF4);
    // Changes just the red byte of each pixel in every 40th row, so the bands are one pixel high:
    // 17 of them in 680 rows.
    for (int y = 0; y < height; y += 40)
        for (int x = 0; x < width; ++x) rgb[(static_cast<std::size_t>(y) * width + x) * 3] = 0x20;
    return rgb;
}

std::vector<std::uint8_t> read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(PngWriter, DecodesToTheSamePixels) {
    struct Case {
        int width, height;
        std::vector<std::uint8_t> rgb;
    };
    // With a filter byte per row, 200x150 makes 150 x 601 = 90,150 bytes and 1x16384 makes 16,384
    // x 4 = 65,536, one more than a 16-bit length can hold.
    const Case cases[] = {
        {1, 1, noise(1, 1, 1)},
        {200, 150, noise(200, 150, 2)},   // more than one 64 KiB of rows
        {1, 16384, noise(1, 16384, 3)},   // a tall image of one-pixel rows
        {960, 680, flat(960, 680)},       // the default window's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string file = path("img.png");
        std::string error;
        ASSERT_TRUE(mk_write_png_rgb(file, c.width, c.height, c.rgb, error)) << error;

        const mktest::PngFile png = mktest::read_png(file);
        // Stops the test here, because the size and pixels mean little once the reader has
        // reported a problem.
        ASSERT_EQ(png.problem, "");
        EXPECT_EQ(png.width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(png.height, static_cast<std::uint32_t>(c.height));
        EXPECT_EQ(png.rgb, c.rgb);
#if !defined(_WIN32)
        std::uint32_t w = 0, h = 0;
        EXPECT_EQ(mktest::libpng_decode(file, w, h), c.rgb);
        EXPECT_EQ(w, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(h, static_cast<std::uint32_t>(c.height));
#endif
    }
}

TEST_F(PngWriter, DeflatesAtTheDefaultLevel) {
    const std::string file = path("flat.png");
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(file, 960, 680, flat(960, 680), error)) << error;
    const mktest::PngFile png = mktest::read_png(file);
    ASSERT_EQ(png.problem, "");
    // CMF 78: deflate with a 32 KiB window; FLG 9C: level 6, zlib's default.
    EXPECT_EQ(png.zlib_header[0], 0x78);
    EXPECT_EQ(png.zlib_header[1], 0x9C);
    // 1,958,440 bytes of rows before deflating.
    EXPECT_LT(png.file_size, 20'000u);
}

TEST_F(PngWriter, FramesAOnePixelImageAsEveryDecoderExpects) {
    const std::string file = path("red.png");
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(file, 1, 1, {0xFF, 0x00, 0x00}, error)) << error;
    const std::vector<std::uint8_t> bytes = read_bytes(file);
    const std::vector<std::uint8_t> head = {
        0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,                              // signature
        0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0,  // 1x1, RGB, depth 8
        0x90, 0x77, 0x53, 0xDE,                                                  // its CRC
    };
    const std::vector<std::uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    // Must come before the comparisons, which read at fixed offsets from both ends. The 12 is the
    // length, type and CRC around the IDAT data.
    ASSERT_GT(bytes.size(), head.size() + 12 + iend.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(iend.begin(), iend.end(), bytes.end() - static_cast<std::ptrdiff_t>(iend.size())));
    // One IDAT fills the rest; its zlib stream ends in the Adler-32 of the
    // rows 00 FF 00 00.
    const std::size_t idat = bytes.size() - head.size() - iend.size() - 12;
    // The signature and IHDR take 8 + 25 = 33 bytes, so the IDAT length sits at 33 to 36, high
    // byte first. Looking at its low byte alone works while the stream is under 256 bytes.
    EXPECT_EQ(bytes[36], idat);
    EXPECT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 41), "IDAT");
    const std::vector<std::uint8_t> adler = {0x03, 0x01, 0x01, 0x00};
    // Over 00 FF 00 00 the low sum goes 1, 256, 256, 256 and the high sum 1, 257, 513, 769, which
    // gives 0x0301 and 0x0100.
    EXPECT_TRUE(std::equal(adler.begin(), adler.end(), bytes.begin() + 41 + static_cast<std::ptrdiff_t>(idat) - 4));
    EXPECT_EQ(mktest::read_png(file).problem, "");
}

// The file is written beside the target and renamed over it (over an
// existing file too, which Windows' rename refuses), leaving nothing else.
TEST_F(PngWriter, CreatesMissingDirectoriesAndReplacesAnOldFile) {
    const std::string file = path("a/b/shot.png");
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(file, 30, 20, noise(30, 20, 1), error)) << error;
    // The second image is much smaller than the first, so leftover bytes of the old file would
    // show up when it is read back.
    ASSERT_TRUE(mk_write_png_rgb(file, 2, 2, noise(2, 2, 2), error)) << error;
    const mktest::PngFile png = mktest::read_png(file);
    EXPECT_EQ(png.problem, "");
    EXPECT_EQ(png.rgb, noise(2, 2, 2));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "a" / "b")) names.push_back(entry.path().filename().string());
    // Compares the whole listing, so a temporary file left beside the target fails the test.
    EXPECT_EQ(names, std::vector<std::string>{"shot.png"});
}

#if !defined(_WIN32)
// A symbolic link is written through, as opening it would, not replaced.
TEST_F(PngWriter, WritesThroughASymbolicLink) {
    // The unnamed stream closes at the end of this statement, so the old content is on disk before
    // the writer runs.
    std::ofstream(path("real.png")) << "old";
    fs::create_symlink(path("real.png"), path("link.png"));
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(path("link.png"), 2, 2, noise(2, 2, 3), error)) << error;
    EXPECT_TRUE(fs::is_symlink(path("link.png")));
    EXPECT_EQ(mktest::read_png(path("real.png")).rgb, noise(2, 2, 3));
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
    // Looks at the device again after the failed write: a rename over it would have left a regular
    // file under its name.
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
    // A 10x10 image needs 300 bytes, so the first two are one short and one over. An empty buffer
    // does match 0x5, so the zero width itself has to be refused, as does the negative height. In
    // 32 bits 65536 x 65536 wraps to 0, which a careless size check would miss.
    const Bad cases[] = {{10, 10, 299}, {10, 10, 301}, {0, 5, 0}, {5, -1, 15}, {65536, 65536, 3}};
    for (const Bad& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string file = path("bad.png");
        std::string error;
        EXPECT_FALSE(mk_write_png_rgb(file, c.width, c.height, std::vector<std::uint8_t>(c.bytes, 7), error));
        EXPECT_NE(error, "");
        // A refusal must come before anything is created at the target.
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(PngReader, CatchesACorruptedFile) {
    // Guards the reader itself: flipping one data byte must be noticed.
    const fs::path file = fs::temp_directory_path() / ("mk_png_corrupt_" + std::to_string(std::random_device{}()) + ".png");
    std::string error;
    ASSERT_TRUE(mk_write_png_rgb(file.string(), 4, 4, noise(4, 4, 9), error)) << error;
    {
        // Opening for both reading and writing keeps the existing content, and the enclosing block
        // closes the stream so that the change is on disk before the file is read.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // IDAT data starts at offset 41, after the 33 bytes of signature and IHDR and its own
        // length and type, so offset 60 falls inside the compressed pixels, which the chunk's CRC
        // covers.
        f.seekp(60);
        f.put('\x55');
    }
    EXPECT_NE(mktest::read_png(file.string()).problem, "");
    fs::remove(file);
}
