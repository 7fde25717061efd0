/*
 * Saves a window's picture as a PNG: it settles, reads the pixels, converts them to RGB bytes and
 * hands those to mk_write_png_rgb. The pixels come from the first source that answers: the
 * off-screen copy when its size matches, then the whole window, then the part of it on the screen.
 * The rectangle that was read travels with the image, since it sets the size of both the
 * conversion and the file. An entirely black result starts another round, while a failed read ends
 * the call at once.
 */
#include "mosskit/runtime/screenshot.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <vector>

#include "mosskit/runtime/png.hpp"

namespace {

constexpr int kCaptures = 3;
// Slept before every capture, the first included, so a window that stays black costs about 0.9 s
// before the error.
constexpr auto kSettleBeforeCapture = std::chrono::milliseconds(300);

using Bytes = std::vector<std::uint8_t>;

// One colour field of a TrueColor pixel, scaled to 8 bits (5-bit 31 and
// 10-bit 1023 both become 255) by way of the 16-bit value a server's
// colormap gives it, so the result matches what XQueryColors reports.
struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    unsigned long max = 0;  // the field's largest value

    explicit Channel(unsigned long m) : mask(m) {
        // countr_zero(0) is the full bit width, and shifting by that is undefined; max stays 0 and
        // the channel reads as 0.
        if (mask == 0) return;
        // Mask 0xF800 gives shift 11 and max 31.
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    std::uint8_t operator()(unsigned long pixel) const {
        if (max == 0) return 0;
        const unsigned long v = (pixel & mask) >> shift;
        // Multiplying first keeps the precision: 16 of 31 becomes 33824, then 132. Fields of up to
        // 16 bits keep the product within 32 bits.
        return static_cast<std::uint8_t>((v * 65535 / max) >> 8);
    }
};

// A rectangle of the window in window coordinates (pixels).
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// Where the window meets its screen; the whole window when that is unknown.
Area visible_area(Display* display, Window window, int width, int height) {
    const int screen = MKXDefaultScreen(display);
    Window child = 0;
    int rx = 0, ry = 0;
    if (!XTranslateCoordinates(display, window, MKXRootWindow(display, screen), 0, 0, &rx, &ry, &child))
        return Area{0, 0, width, height};
    // rx and ry are the window's origin on the root. An 800 wide window at rx = -100 on a 1920
    // wide screen gives x0 = 100, x1 = 800, width 700. At rx = 2000, x1 is -80, and the negative
    // width counts as empty().
    const int x0 = std::max(0, -rx), y0 = std::max(0, -ry);
    const int x1 = std::min(width, MKXDisplayWidth(display, screen) - rx);
    const int y1 = std::min(height, MKXDisplayHeight(display, screen) - ry);
    return Area{x0, y0, x1 - x0, y1 - y0};
}

// The image as 8-bit RGB through the visual: masks for TrueColor, the
// colormap for every other class (palette and DirectColor alike).
Bytes to_rgb(Display* display, XImage* image, int width, int height, const Visual* visual, Colormap colormap) {
    Bytes rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (visual->c_class == TrueColor) {
        const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                rgb.insert(rgb.end(), {red(pixel), green(pixel), blue(pixel)});
            }
        return rgb;
    }
    std::unordered_map<unsigned long, std::size_t> index;  // pixel -> entry in colors
    std::vector<XColor> colors;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // colors.size() is the slot the new colour is about to take; a repeated pixel leaves
            // the map alone. Pixels 7, 7, 3 yield two entries, at 0 and 1, so one query covers the
            // whole image.
            if (index.emplace(pixel, colors.size()).second) {
                XColor c{};
                c.pixel = pixel;
                colors.push_back(c);
            }
        }
    if (!colors.empty()) XQueryColors(display, colormap, colors.data(), static_cast<int>(colors.size()));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const XColor& c = colors[index[XGetPixel(image, x, y)]];
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                                   static_cast<std::uint8_t>(c.blue >> 8)});
        }
    return rgb;
}

}  // namespace

bool mk_screenshot_window(Display* display, Window window, int width, int height, const std::string& path,
                          std::string& error, const MkWindowCopySource& copy, std::string* note) {
    const int screen = MKXDefaultScreen(display);
    const Visual* visual = MKXDefaultVisual(display, screen);
    Colormap colormap = MKXDefaultColormap(display, screen);
    bool viewable = true;
    XWindowAttributes attrs;
    // If this fails, the caller's size and the default visual stand, and viewable stays true so
    // the visible part is still tried.
    if (XGetWindowAttributes(display, window, &attrs)) {
        width = attrs.width;
        height = attrs.height;
        if (attrs.visual) visual = attrs.visual;
        if (attrs.colormap) colormap = attrs.colormap;
        viewable = attrs.map_state == IsViewable;
    }
    for (int capture = 0; capture < kCaptures; ++capture) {
        // Has the server process the requests sent so far before the pause; False keeps queued
        // events for the event loop.
        XSync(display, False);
        std::this_thread::sleep_for(kSettleBeforeCapture);
        // An empty size is an X protocol error rather than an empty picture.
        if (width <= 0 || height <= 0) {
            error = "XGetImage failed: the window has no size";
            return false;
        }
        const MkWindowCopy full = copy ? copy() : MkWindowCopy{};
        Area area{0, 0, width, height};
        XImage* image = nullptr;
        // A copy of another size is passed over, because to_rgb walks width × height pixels of the
        // image.
        if (full.drawable && full.width == width && full.height == height)
            image = MKXTryGetImage(display, full.drawable, 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            image = MKXTryGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), AllPlanes, ZPixmap);
        // A server reads a window only where it is on the screen.
        if (!image && viewable) {
            area = visible_area(display, window, width, height);
            if (!area.empty())
                image = MKXTryGetImage(display, window, area.x, area.y, static_cast<unsigned>(area.width),
                                       static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        }
        if (!image) {
            // Viewability is tested first: for an unviewable window, area was never narrowed and
            // says nothing about the screen.
            error = !viewable       ? "XGetImage failed: the window is not viewable"
                    : area.empty() ? "XGetImage failed: no part of the window is on the screen"
                                   : "XGetImage failed: the server refused to read the window";
            return false;
        }
        const Bytes rgb = to_rgb(display, image, area.width, area.height, visual, colormap);
        // Freed before the black test, so neither the return nor another round leaks it.
        XDestroyImage(image);
        if (std::any_of(rgb.begin(), rgb.end(), [](std::uint8_t b) { return b != 0; })) {
            if (note && (area.width != width || area.height != height))
                *note = "screenshot holds only the " + std::to_string(area.width) + "x" +
                        std::to_string(area.height) + " pixels of the " + std::to_string(width) + "x" +
                        std::to_string(height) + " window that are on the screen (no off-screen copy)";
            return mk_write_png_rgb(path, area.width, area.height, rgb, error);
        }
    }
    // Reached only when every capture could be read but held no nonzero byte; a window that is
    // truly all black ends here too.
    error = "screenshot is solid black after retries";
    return false;
}
