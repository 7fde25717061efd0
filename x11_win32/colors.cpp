// Colour allocation on the fixed 24-bit true-colour visual: pure arithmetic,
// plus a short table of colour names.
#include "x11_win32/xlib.h"

#include <cstring>

namespace {

// The only names XAllocNamedColor knows; matched exactly, case included.
// There is no colour database and no "#rrggbb" syntax.
struct NamedColor {
    const char* name;
    unsigned long pixel;  // 0x00RRGGBB
};
constexpr NamedColor kNamedColors[] = {
    {"black", 0x000000},
    {"white", 0xFFFFFF},
    {"red", 0xFF0000},
    {"green", 0x00FF00},
    {"blue", 0x0000FF},
    {"yellow", 0xFFFF00},
    {"cyan", 0x00FFFF},
    {"magenta", 0xFF00FF},
    {"gray", 0x808080},
    {"grey", 0x808080},
    {"orange", 0xFFA500},
    {"purple", 0x800080},
};

// Pixel and 16-bit channels of one colour; flags stay as the caller set them.
void fill_color(XColor* color, unsigned long pixel) {
    if (!color) return;
    color->pixel = pixel;
    color->red = static_cast<unsigned short>(((pixel >> 16) & 0xFF) * 257);
    color->green = static_cast<unsigned short>(((pixel >> 8) & 0xFF) * 257);
    color->blue = static_cast<unsigned short>((pixel & 0xFF) * 257);
}

}  // namespace

Status XAllocColor(Display*, Colormap, XColor* color) {
    if (!color) return 0;
    color->pixel = static_cast<unsigned long>(color->red >> 8) << 16 |
                   static_cast<unsigned long>(color->green >> 8) << 8 |
                   static_cast<unsigned long>(color->blue >> 8);
    return 1;
}

Status XQueryColor(Display*, Colormap, XColor* color) {
    if (!color) return 0;
    fill_color(color, color->pixel);
    return 1;
}

int XQueryColors(Display* display, Colormap colormap, XColor* colors, int ncolors) {
    for (int i = 0; i < ncolors; ++i) XQueryColor(display, colormap, &colors[i]);
    return 1;
}

Status XAllocNamedColor(Display*, Colormap, const char* name, XColor* screen_def,
                        XColor* exact_def) {
    const char* wanted = name ? name : "";
    for (const NamedColor& entry : kNamedColors) {
        if (std::strcmp(entry.name, wanted) == 0) {
            fill_color(screen_def, entry.pixel);
            fill_color(exact_def, entry.pixel);
            return 1;
        }
    }
    fill_color(screen_def, 0);
    fill_color(exact_def, 0);
    return 0;
}
