// GtkButton: a push button with a caption, a pressed state while mouse
// button 1 is held on it, and a click callback.
#pragma once

#include <functional>

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "mosskit/widgets/widget_common.hpp"
#include "x11_win32/mkx.h"

struct GtkButton {
    MK_WIDGET_COMMON;
    bool pressed = false;  // button 1 went down here and is not released yet
    bool is_default = false;
    int id = 0;  // command number reported through clicked_id; 0 none
    Srgb disabled_rgb{140, 140, 140};
    std::function<void()> on_click;
    bool clicked = false;  // set by a click when id != 0, never cleared here
    int clicked_id = 0;

    GtkButton(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles, int x,
              int y, int width, int height);

    void draw();
    // Each returns true when the event was taken and the owner should redraw.
    bool on_button_press(int x, int y, unsigned button);
    bool on_button_release(int x, int y, unsigned button);
    bool on_key(unsigned long keysym, const char* text);

    void click();
};
