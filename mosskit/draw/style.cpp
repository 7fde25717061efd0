/*
 * Builds named styles and looks them up again. add_style_ex fills in the colours first, then looks
 * for a font, and registers the style only once it has one. resolve hands out copies, so a
 * caller's changes do not reach the registry.
 */
#include "mosskit/draw/style.hpp"

#include <cstdio>
#include <utility>

#include "mosskit/draw/caches.hpp"

namespace {

// Tried in this order when the style's own font is missing or fails to load.
constexpr const char* kFallbackFonts[] = {"fixed", "helvetica"};

}  // namespace

void SStyle_Manager::add_style_ex(std::string name, Srgb bg, Srgb alt, Srgb line, Srgb text,
                                  int radius, int line_width, std::string font_name) {
    SStyle s;
    s.bg_pixel = xf::alloc_color_cached(display, screen, bg.r, bg.g, bg.b);
    s.alt_pixel = xf::alloc_color_cached(display, screen, alt.r, alt.g, alt.b);
    s.line_pixel = xf::alloc_color_cached(display, screen, line.r, line.g, line.b);
    s.text_pixel = xf::alloc_color_cached(display, screen, text.r, text.g, text.b);
    s.bg_rgb = bg;
    s.alt_rgb = alt;
    s.line_rgb = line;
    s.text_rgb = text;
    // The card look depends on this flag; a style without it is drawn with the classic calls.
    s.rgb_valid = true;
    s.radius = radius;
    s.line_width = line_width;
    s.name = std::move(name);

    if (!font_name.empty()) s.font = xf::load_font_cached(display, font_name);
    // Runs even after the named font has loaded; the check at the top of the loop then ends it
    // before a fallback is tried.
    for (const char* fallback : kFallbackFonts) {
        if (s.font) break;
        s.font = xf::load_font_cached(display, fallback);
    }
    if (!s.font) {
        // The style stays unregistered; its pixels remain in the colour cache.
        std::printf("Failed to load any font (tried: ");
        if (!font_name.empty()) std::printf("%s, ", font_name.c_str());
        std::printf("%s, %s)\n", kFallbackFonts[0], kFallbackFonts[1]);
        std::fflush(stdout);
        return;
    }
    styles.push_back(std::move(s));
}

// The first style registered under a name wins over later duplicates. An unknown or empty name
// gives the current style, and an empty registry gives a default one without a font.
SStyle SStyle_Manager::resolve(const std::string& name) {
    if (!name.empty()) {
        for (const SStyle& s : styles) {
            if (s.name == name) return s;
        }
    }
    if (styles.empty()) return SStyle{};
    // An index out of range is reset in the manager itself, so later calls also start from the
    // first style.
    if (current < 0 || current >= static_cast<int>(styles.size())) current = 0;
    return styles[static_cast<std::size_t>(current)];
}

// Pixels and fonts belong to the caches and stay allocated.
SStyle_Manager::~SStyle_Manager() = default;

int mk_style_font_height(const SStyle& style) {
    return style.font ? style.font->ascent + style.font->descent : 0;
}
