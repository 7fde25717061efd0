// Shared helpers of the voltrace application tests: a scratch directory for
// fixture trees, a fake nvidia-smi on PATH, and a reset of the app's state.
#pragma once

#include <filesystem>
#include <string>

namespace apptest {

// A fresh directory under the system temp dir, removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes text to path, creating parent directories.
void write_file(const std::filesystem::path& path, const std::string& text);

// Puts a directory first on PATH whose nvidia-smi prints the file "nv_out"
// of that directory (nothing when it is missing); restores PATH at the end.
class FakeNvidiaSmi {
public:
    explicit FakeNvidiaSmi(const std::filesystem::path& dir);
    ~FakeNvidiaSmi();
    FakeNvidiaSmi(const FakeNvidiaSmi&) = delete;
    FakeNvidiaSmi& operator=(const FakeNvidiaSmi&) = delete;
    // What the next runs print; remove() makes them print nothing.
    void print(const std::string& text);
    void remove();

private:
    std::filesystem::path dir_;
    std::string old_path_;
};

// Empties the sampling state and forgets the widgets and the display.
void reset_app_state();

}  // namespace apptest

namespace apptest {

// The eight widgets at the window's places, without a display: enough for
// everything but drawing (draw_all does nothing without g_display).
void create_offscreen_widgets();

}  // namespace apptest

#if !defined(_WIN32)
#include "tests/support/xvfb.hpp"
#include "x11_win32/mkx.h"

struct SStyle_Manager;

namespace apptest {

// The application's window and widgets on a display, set up as main does it;
// the first Expose is awaited (and left to the caller to answer).
class AppWindow {
public:
    explicit AppWindow(Display* display);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;
    // The first Expose event of the mapped window.
    const XExposeEvent& first_expose() const { return first_expose_; }

private:
    SStyle_Manager* styles_;
    XExposeEvent first_expose_{};
};

// Reads the window's pixel at (x, y) as 0xRRGGBB.
unsigned long window_pixel(Display* display, Window window, int x, int y);

// Number of pixels in the rectangle whose colour differs from background.
int pixels_unlike(Display* display, Window window, int x, int y, int w, int h,
                  unsigned long background);

}  // namespace apptest
#endif
