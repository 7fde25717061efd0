// A display opened for one test and closed after it, with helpers that reach
// the layer's records the way the layer itself does.
#pragma once

#include <gtest/gtest.h>

#include "x11_win32/internal.hpp"

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (layer().display) XCloseDisplay(layer().display);
    }

    Window make_window(int width = 200, int height = 100, unsigned long background = 0x336699) {
        return XCreateSimpleWindow(display, 1, 20, 20, width, height, 1, 0, background);
    }
    static HWND hwnd_of(Window w) {
        DrawableImpl* d = find_drawable(w);
        return d ? d->hwnd : nullptr;
    }
    static uint32_t pixel_at(Window w, int x, int y) {
        DrawableImpl* d = find_drawable(w);
        return d->pixels[static_cast<size_t>(y) * d->width + x];
    }
    // Everything that is queued, oldest first.
    std::vector<XEvent> drain() {
        std::vector<XEvent> events;
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            events.push_back(e);
        }
        return events;
    }

    Display* display = nullptr;
};
