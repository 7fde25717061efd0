// Captures a window's pixels through the display and saves them as a PNG.
#pragma once

#include <functional>
#include <string>

#include "x11_win32/mkx.h"

// An off-screen copy of every pixel of the window (the retained scene), so a
// window that is larger than the screen or partly off it can still be saved
// whole. drawable 0: none.
struct MkWindowCopy {
    Drawable drawable = 0;
    int width = 0;  // pixels
    int height = 0;
};

// Asked for the copy before each capture, with the display lock held.
using MkWindowCopySource = std::function<MkWindowCopy()>;

// width, height: pixels, used only when the window's attributes cannot be
// read. Reads the copy when it has the window's size, else the window itself;
// of a window not wholly on the screen without a copy, only the visible part
// is saved and note says so. Pixels are converted through the window's visual
// (masks, or the colormap for palette visuals). Retries while the picture is
// entirely black (a window not painted yet). The caller holds the display
// lock. On failure returns false and sets error.
bool mk_screenshot_window(Display* display, Window window, int width, int height,
                          const std::string& path, std::string& error,
                          const MkWindowCopySource& copy = {}, std::string* note = nullptr);
