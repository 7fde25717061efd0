// The window capture on the platform's own display: real Xlib on a private
// Xvfb, or the in-process display layer under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "mosskit/runtime/screenshot.hpp"
#include "tests/support/png_read.hpp"
#include "tests/support/x_session.hpp"
#include "x11_win32/mkx.h"

namespace fs = std::filesystem;

namespace {

class Screenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = std::make_unique<mktest::XSession>(24, 640, 480); }
    static void TearDownTestSuite() { session_.reset(); }
    static inline std::unique_ptr<mktest::XSession> session_;

    void SetUp() override {
        display_ = session_->display();
        ASSERT_NE(display_, nullptr);
        dir_ = fs::temp_directory_path() / ("mk_shot_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A mapped window of width × height pixels in the given background pixel.
    Window make_window(int width, int height, unsigned long background) {
        return session_->open_window(10, 10, width, height, background);
    }

    void fill(Drawable w, unsigned long pixel, int x, int y, int width, int height) {
        GC gc = MKXDefaultGC(display_, MKXDefaultScreen(display_));
        XSetForeground(display_, gc, pixel);
        XFillRectangle(display_, w, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(display_);
    }

    bool capture(Window w, int width, int height, const std::string& path, std::string& error) {
        XLockDisplay(display_);
        const bool ok = mk_screenshot_window(display_, w, width, height, path, error);
        XUnlockDisplay(display_);
        return ok;
    }

    Display* display_ = nullptr;
    fs::path dir_;
};

unsigned long pixel_of(const mktest::PngFile& png, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * png.width + x) * 3;
    if (i + 2 >= png.rgb.size()) return ~0ul;  // no such pixel: the file did not decode
    return (static_cast<unsigned long>(png.rgb[i]) << 16) | (png.rgb[i + 1] << 8) | png.rgb[i + 2];
}

}  // namespace

TEST_F(Screenshot, WritesTheWindowsPixelsAtItsCurrentSize) {
    const Window w = make_window(120, 90, 0x336699);
    fill(w, 0xFF0000, 0, 0, 10, 10);     // top left
    fill(w, 0x00FF00, 110, 80, 10, 10);  // bottom right
    fill(w, 0x0000FF, 50, 0, 1, 90);     // a one-pixel column
    // Only "/" separates the directories that are created, on every platform.
    const std::string path = dir_.generic_string() + "/new/shot.png";
    std::string error;
    // The size passed in is only a fallback: the window's own size wins.
    ASSERT_TRUE(capture(w, 7, 7, path, error)) << error;
    const mktest::PngFile png = mktest::read_png(path);
    ASSERT_EQ(png.problem, "");
    ASSERT_EQ(png.width, 120u);
    ASSERT_EQ(png.height, 90u);
    struct Probe {
        int x, y;
        unsigned long pixel;
    };
    const Probe probes[] = {{0, 0, 0xFF0000},   {9, 9, 0xFF0000},  {10, 10, 0x336699}, {119, 89, 0x00FF00},
                            {110, 80, 0x00FF00}, {109, 79, 0x336699}, {50, 45, 0x0000FF}, {49, 45, 0x336699},
                            {51, 45, 0x336699}};
    for (const Probe& p : probes)
        EXPECT_EQ(pixel_of(png, p.x, p.y), p.pixel) << "at " << p.x << "," << p.y;
}

TEST_F(Screenshot, ABlackWindowIsCapturedThreeTimesThenRefused) {
    const Window w = make_window(40, 30, 0x000000);
    const std::string path = (dir_ / "black.png").string();
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(capture(w, 0, 0, path, error));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(error, "screenshot is solid black after retries");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_GE(seconds, 0.9);  // three 300 ms settles: no machine is faster
}

TEST_F(Screenshot, OneLitPixelIsEnoughAndWriteFailuresAreReported) {
    const Window w = make_window(40, 30, 0x000000);
    fill(w, 0x010000, 39, 29, 1, 1);
    std::string error;
    ASSERT_TRUE(capture(w, 0, 0, (dir_ / "dim.png").string(), error)) << error;
    EXPECT_EQ(pixel_of(mktest::read_png((dir_ / "dim.png").string()), 39, 29), 0x010000u);
    EXPECT_FALSE(capture(w, 0, 0, dir_.string(), error));
    EXPECT_EQ(error, "cannot write screenshot " + dir_.string() + ": not a regular file (directory)");
}

#if !defined(_WIN32)
// A real server refuses to read a window where it reaches past the screen.
// With a whole copy of the window (the retained scene) the file still holds
// every pixel; without one it holds the visible part, and the note says so.
TEST_F(Screenshot, AWindowPastTheScreenEdgeIsSavedFromItsCopyElseInItsVisiblePart) {
    const Window w = make_window(900, 90, 0x336699);  // at x 10; the screen is 640 wide
    fill(w, 0xFF0000, 800, 0, 100, 90);                // off the screen: kept by nobody
    const Pixmap copy = XCreatePixmap(display_, w, 900, 90, static_cast<unsigned>(MKXDefaultDepth(display_, 0)));
    fill(copy, 0x336699, 0, 0, 900, 90);
    fill(copy, 0xFF0000, 800, 0, 100, 90);

    std::string error, note;
    const std::string whole = (dir_ / "whole.png").string();
    XLockDisplay(display_);
    bool ok = mk_screenshot_window(display_, w, 0, 0, whole, error, [&] { return MkWindowCopy{copy, 900, 90}; },
                                   &note);
    XUnlockDisplay(display_);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(note, "");
    mktest::PngFile png = mktest::read_png(whole);
    ASSERT_EQ(png.problem, "");
    ASSERT_EQ(png.width, 900u);
    EXPECT_EQ(pixel_of(png, 0, 0), 0x336699u);
    EXPECT_EQ(pixel_of(png, 899, 89), 0xFF0000u);

    // A copy of another size (a stale scene) is not used.
    const std::string visible = (dir_ / "visible.png").string();
    XLockDisplay(display_);
    ok = mk_screenshot_window(display_, w, 0, 0, visible, error, [&] { return MkWindowCopy{copy, 800, 90}; },
                              &note);
    XUnlockDisplay(display_);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(note, "screenshot holds only the 630x90 pixels of the 900x90 window that are on the screen "
                    "(no off-screen copy)");
    png = mktest::read_png(visible);
    ASSERT_EQ(png.problem, "");
    EXPECT_EQ(png.width, 630u);
    EXPECT_EQ(png.height, 90u);
    EXPECT_EQ(pixel_of(png, 629, 89), 0x336699u);
    XFreePixmap(display_, copy);
}

TEST_F(Screenshot, AWindowWhollyOffTheScreenFailsWithTheReason) {
    const Window w = make_window(100, 90, 0x336699);
    XMoveWindow(display_, w, 700, 10);  // the screen is 640 wide
    XSync(display_, False);
    std::string error;
    EXPECT_FALSE(capture(w, 0, 0, (dir_ / "gone.png").string(), error));
    EXPECT_EQ(error, "XGetImage failed: no part of the window is on the screen");
    EXPECT_FALSE(fs::exists(dir_ / "gone.png"));
}
#endif
