// Process-wide caches in front of MKXLoadFont, XAllocColor and MKXTextWidth,
// and the switch that bypasses them (MOSSKIT_NO_CACHE).
#pragma once

#include <string>

#include "x11_win32/mkx.h"

namespace xf {

MKXFont* load_font_cached(Display* display, const std::string& name);
unsigned long alloc_color_cached(Display* display, int screen, int r, int g, int b);
int text_width_cached(MKXFont* font, const std::string& text);  // pixels

int& no_cache();  // -1 undecided, 0 caches in use, 1 bypassed
int& font_cache_hits();
int& font_cache_misses();
int& color_cache_hits();
int& color_cache_misses();
int& text_cache_hits();
int& text_cache_misses();
// Number of entries the text-width cache holds now.
std::size_t text_cache_size();

}  // namespace xf
