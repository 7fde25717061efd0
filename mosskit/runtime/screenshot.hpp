// Captures a window's pixels through the display and saves them as a PNG.
#pragma once

#include <string>

#include "x11_win32/mkx.h"

// width, height: pixels, used only when the window's attributes cannot be
// read. Retries while the picture is entirely black (a window not painted
// yet). The caller holds the display lock. On failure returns false and sets
// error.
bool mk_screenshot_window(Display* display, Window window, int width, int height,
                          const std::string& path, std::string& error);
