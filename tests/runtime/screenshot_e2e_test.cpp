// voltrace's screenshot on screens of other depths and sizes, end to end: the
// PNG against the live window read through the server's own colormap, and a
// window larger than its screen against the same window on a screen that
// shows it whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/runtime/service_run.hpp"
#include "tests/support/png_read.hpp"
#include "x11_win32/mkx.h"

using mktest::read_text;

namespace {

// Pixels as 0xRRGGBB, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> px;
};

Picture from_png(const mktest::PngFile& png) {
    Picture p{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    for (std::size_t i = 0; i + 2 < png.rgb.size(); i += 3)
        p.px.push_back(static_cast<std::uint32_t>(png.rgb[i] << 16 | png.rgb[i + 1] << 8 | png.rgb[i + 2]));
    return p;
}

// What the window shows now, each pixel's colour asked from the server
// through the window's colormap, whatever the visual; empty once the window
// is gone.
Picture live_window(Display* display, Window window, const XWindowAttributes& attrs) {
    XImage* image = MKXTryGetImage(display, window, 0, 0, static_cast<unsigned>(attrs.width),
                                   static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!image) return {};
    Picture p{attrs.width, attrs.height, {}};
    std::unordered_map<unsigned long, std::uint32_t> colour;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            auto it = colour.find(pixel);
            if (it == colour.end()) {
                XColor c{};
                c.pixel = pixel;
                XQueryColor(display, attrs.colormap, &c);
                it = colour.emplace(pixel, (c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8)).first;
            }
            p.px.push_back(it->second);
        }
    XDestroyImage(image);
    return p;
}

// The last picture of the window before it goes away: the program draws
// nothing between the capture and its exit, so this is what the capture saw.
// A program that never ends is left to finish() to report, with what it said.
Picture last_picture(Display* display, Window window, mktest::ChildProcess& app) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display, window, &attrs)) return {};
    Picture last;
    const auto give_up = mktest::Clock::now() + std::chrono::seconds(60);
    while (app.wait_exit(0) == -1 && !app.signal() && mktest::Clock::now() < give_up) {
        Picture now = live_window(display, window, attrs);
        if (now.px.empty()) break;
        last = std::move(now);
    }
    return last;
}

std::size_t differing(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return a.px.size() + b.px.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
    return n;
}

class ScreenshotEndToEnd : public mktest::ServiceRun {
protected:
    // Replaces the suite's screen by one of the given depth and size.
    void use_screen(int depth, int width, int height) {
        session_ = std::make_unique<mktest::XSession>(depth, width, height);
        ASSERT_NE(session_->display(), nullptr) << "Xvfb at depth " << depth;
        session_->export_display();
    }

    // Runs voltrace with a screenshot to shot.png; its decoded picture.
    Picture screenshot(std::vector<std::string> args, Picture* live = nullptr) {
        args.insert(args.begin(), {"--screenshot", "shot.png", "--theme", "github-light"});
        start(args);
        if (live) {
            Display* display = XOpenDisplay(nullptr);
            EXPECT_NE(display, nullptr);
            if (display) {
                const Window w = window(display);
                EXPECT_NE(w, 0u) << "no voltrace window";
                if (w) *live = last_picture(display, w, *app_);
                XCloseDisplay(display);
            }
        }
        EXPECT_EQ(finish(), 0) << err();
        const mktest::PngFile png = mktest::read_png(file("shot.png"));
        EXPECT_EQ(png.problem, "");
        return from_png(png);
    }
};

}  // namespace

TEST_F(ScreenshotEndToEnd, EveryDepthMatchesTheLiveWindowsColours) {
    for (int depth : {8, 15, 16, 24, 30}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        use_screen(depth, 1280, 1024);
        Picture live;
        const Picture shot = screenshot({}, &live);
        ASSERT_EQ(shot.width, 960);
        ASSERT_EQ(shot.height, 680);
        EXPECT_EQ(differing(shot, live), 0u) << "pixels differ between the file and the window";
        // The theme's white corners: a capture that took every screen for
        // 8-8-8 would make them cyan on 16 bits and dark blue on 8.
        EXPECT_EQ(shot.px[5 * 960 + 5], 0xFFFFFFu);
        EXPECT_EQ(shot.px[670 * 960 + 950], 0xFFFFFFu);
    }
}

TEST_F(ScreenshotEndToEnd, AWindowLargerThanTheScreenIsSavedWholeFromTheRetainedScene) {
    use_screen(24, 1280, 1024);
    const Picture cut = screenshot({"--geometry", "1600x1200", "--render-mode", "retained"});
    ASSERT_EQ(cut.width, 1600);
    ASSERT_EQ(cut.height, 1200);
    EXPECT_EQ(err().find("holds only"), std::string::npos) << err();
    // The same window on a screen that shows all of it.
    use_screen(24, 1700, 1300);
    Picture live;
    const Picture whole = screenshot({"--geometry", "1600x1200", "--render-mode", "retained"}, &live);
    EXPECT_EQ(differing(whole, live), 0u);
    EXPECT_EQ(differing(cut, whole), 0u) << "the off-screen part differs from what the window shows";
}

TEST_F(ScreenshotEndToEnd, WithoutARetainedSceneTheVisiblePartIsSavedAndSaidSo) {
    use_screen(24, 1280, 1024);
    const Picture part = screenshot({"--geometry", "1600x1200", "--render-mode", "immediate"});
    // Too large for the screen, the window sits at its corner, with a border
    // of one pixel.
    EXPECT_EQ(part.width, 1279);
    EXPECT_EQ(part.height, 1023);
    EXPECT_NE(err().find("voltrace: screenshot holds only the 1279x1023 pixels of the 1600x1200 window that are "
                         "on the screen (no off-screen copy)\n"),
              std::string::npos)
        << err();
    EXPECT_NE(err().find("screenshot written to shot.png\n"), std::string::npos) << err();
}
