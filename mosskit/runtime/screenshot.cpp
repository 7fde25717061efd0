#include "mosskit/runtime/screenshot.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "mosskit/runtime/png.hpp"

namespace {

constexpr int kCaptures = 3;
constexpr auto kSettleBeforeCapture = std::chrono::milliseconds(300);

}  // namespace

bool mk_screenshot_window(Display* display, Window window, int width, int height,
                          const std::string& path, std::string& error) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(display, window, &attrs)) {
        width = attrs.width;
        height = attrs.height;
    }
    std::vector<std::uint8_t> rgb;
    for (int capture = 0; capture < kCaptures; ++capture) {
        XSync(display, False);
        std::this_thread::sleep_for(kSettleBeforeCapture);
        // An empty size is an X protocol error rather than an empty picture.
        XImage* image = width > 0 && height > 0
                            ? MKXTryGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), AllPlanes, ZPixmap)
                            : nullptr;
        if (!image) {
            error = "XGetImage failed";
            return false;
        }
        rgb.clear();
        rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
                rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
                rgb.push_back(static_cast<std::uint8_t>(pixel));
            }
        }
        XDestroyImage(image);
        if (std::any_of(rgb.begin(), rgb.end(), [](std::uint8_t b) { return b != 0; }))
            return mk_write_png_rgb(path, width, height, rgb, error);
    }
    error = "screenshot is solid black after retries";
    return false;
}
