// Named styles: four colour slots (display pixel and Srgb), radius, outline
// width and font; and the registry that resolves names to them.
#pragma once

#include <string>
#include <vector>

#include "mosskit/runtime/color.hpp"
#include "x11_win32/mkx.h"

struct SStyle {
    unsigned long bg_pixel = 0;    // panels, buttons, icon boxes
    unsigned long alt_pixel = 0;   // face of a pressed button
    unsigned long line_pixel = 0;  // outlines, default/focus rectangles, frames
    unsigned long text_pixel = 0;  // every text drawn with the style
    Srgb bg_rgb;
    Srgb alt_rgb;
    Srgb line_rgb;  // also the border colour of cards
    Srgb text_rgb;
    bool rgb_valid = false;  // the four Srgb fields hold the style's colours
    int radius = 0;          // pixels; <= 0 means square corners
    int line_width = 1;      // pixels
    MKXFont* font = nullptr;  // owned by the font cache
    std::string name;
};

struct SStyle_Manager {
    std::vector<SStyle> styles;
    Display* display = nullptr;
    Window window = 0;
    int screen = 0;
    GC gc = nullptr;
    int current = 0;

    void add_style_ex(std::string name, Srgb bg, Srgb alt, Srgb line, Srgb text, int radius,
                      int line_width, std::string font_name);
    SStyle resolve(const std::string& name);
    ~SStyle_Manager();
};

// Ascent + descent of the style's font, 0 without one.
int mk_style_font_height(const SStyle& style);
