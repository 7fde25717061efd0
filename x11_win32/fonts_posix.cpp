// The interface header's text functions on X: fontconfig
// patterns drawn anti-aliased through Xft, XLFD names through the core font
// calls. This file and the interface header are the only ones that see an X
// header; nothing above them knows about Xft.
#include <X11/Xft/Xft.h>

#include <array>
#include <bit>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "x11_win32/mkx.h"

// Xlib's hook for extensions, from Xlibint.h, whose min and max macros break
// the standard library: runs a function while a connection closes.
using MkxCloseHook = int (*)(Display*, XExtCodes*);
extern "C" MkxCloseHook XESetCloseDisplay(Display* display, int extension, MkxCloseHook hook);

namespace {

struct TextFont : MKXFont {
    XftFont* xft = nullptr;       // a fontconfig pattern's font
    XFontStruct* core = nullptr;  // an XLFD name's font
    // The Xft font's advance of each ASCII character, asked once (-1 until then).
    std::array<short, 128> ascii_advance = [] {
        std::array<short, 128> unknown;
        unknown.fill(-1);
        return unknown;
    }();
};

// Fonts are never freed: a caller may still hold one after its connection
// closed, and then finds display null and draws and measures nothing.
std::vector<std::unique_ptr<TextFont>>& all_fonts() {
    static auto* fonts = new std::vector<std::unique_ptr<TextFont>>;
    return *fonts;
}

// What the text functions keep per connection; dropped when it closes (the
// server frees its side of it then).
struct Connection {
    std::vector<TextFont*> fonts;
    std::unordered_map<unsigned long, XRenderColor> colours;  // by pixel, non-TrueColor visuals
    GC clipped_text = nullptr;  // clipped core-font text, so the caller's context keeps its clip
    // From MKXBeginText to MKXEndText: text into shared_drawable (never 0)
    // goes through shared.
    Drawable shared_drawable = 0;
    XftDraw* shared = nullptr;
    std::optional<XRectangle> shared_clip;  // what shared is clipped to; none: unclipped
};

// Never destroyed: a connection may close while static objects go at exit.
std::map<Display*, Connection>& connections() {
    static auto* all = new std::map<Display*, Connection>;
    return *all;
}

// Never destroyed, like the lists above.
std::vector<XftFont*>& closed_xft_fonts() {
    static auto* fonts = new std::vector<XftFont*>;
    return *fonts;
}

int forget_connection(Display* d, XExtCodes*) {
    auto it = connections().find(d);
    if (it == connections().end()) return 0;
    for (TextFont* font : it->second.fonts) {
        // The connection still takes requests while its close hooks run. Xft
        // frees only the fonts nobody holds when a connection closes, and
        // closing ours from here clashes with its own hook: an Xft font stays
        // allocated, reachable from here, and is never used again.
        if (font->core) XFreeFont(d, font->core);
        if (font->xft) closed_xft_fonts().push_back(font->xft);
        font->display = nullptr;
        font->xft = nullptr;
        font->core = nullptr;
    }
    if (it->second.clipped_text) XFreeGC(d, it->second.clipped_text);
    connections().erase(it);
    return 0;
}

Connection& connection(Display* d) {
    auto it = connections().find(d);
    if (it != connections().end()) return it->second;
    // A private extension record only to be told when the connection closes,
    // so a later connection at the same address starts afresh.
    if (XExtCodes* codes = XAddExtension(d)) XESetCloseDisplay(d, codes->extension, forget_connection);
    return connections()[d];
}

unsigned short channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    unsigned long top = mask >> std::countr_zero(mask);
    return static_cast<unsigned short>(value * 0xffff / top);
}

// The colour a pixel stands for: from the visual's masks where pixels are
// colours, else asked of the server once per pixel.
XRenderColor colour_of(Display* d, Connection& c, unsigned long pixel) {
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    XRenderColor colour{0, 0, 0, 0xffff};
    if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
        colour.red = channel(pixel, visual->red_mask);
        colour.green = channel(pixel, visual->green_mask);
        colour.blue = channel(pixel, visual->blue_mask);
        return colour;
    }
    auto known = c.colours.find(pixel);
    if (known != c.colours.end()) return known->second;
    XColor asked{};
    asked.pixel = pixel;
    XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &asked);
    colour.red = asked.red;
    colour.green = asked.green;
    colour.blue = asked.blue;
    c.colours[pixel] = colour;
    return colour;
}

// The Xft font's advance of an ASCII character, asked of Xft the first time.
int ascii_advance(TextFont& font, unsigned char c) {
    short& advance = font.ascii_advance[c];
    if (advance < 0) {
        FT_UInt glyph = XftCharIndex(font.display, font.xft, c);
        XGlyphInfo extents{};
        XftGlyphExtents(font.display, font.xft, &glyph, 1, &extents);
        advance = extents.xOff;
    }
    return advance;
}

// The characters of a text drawn at x whose glyphs can put ink inside clip,
// and where the first of them starts. A glyph reaches less than the font's
// height past its advance on either side; the server builds a text's glyphs
// whole before it clips them, so a long text cut to a narrow clip (a label
// whose last digits changed) costs it only what shows. Cut only across ASCII,
// whose advances are kept.
struct InkedSpan {
    int from = 0, to = 0, x = 0;
};
InkedSpan inked_span(TextFont& font, int x, const char* text, int length, const XRectangle& clip) {
    const int reach = font.ascent + font.descent;
    InkedSpan span{0, length, x};
    bool started = false;
    for (int i = 0, pen = x; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= font.ascii_advance.size()) break;
        const int advance = ascii_advance(font, c);
        if (!started && pen + advance + reach <= clip.x) {
            span.from = i + 1;
            span.x = pen + advance;
        } else {
            started = true;
            if (pen - reach >= clip.x + clip.width) {
                span.to = i;
                break;
            }
        }
        pen += advance;
    }
    return span;
}

int draw_xft(Display* d, Drawable drawable, GC gc, TextFont& font, int x, int y, const char* text,
             int length, const XRectangle* clip) {
    if (clip) {
        const InkedSpan span = inked_span(font, x, text, length, *clip);
        if (span.from >= span.to) return 1;
        text += span.from;
        length = span.to - span.from;
        x = span.x;
    }
    Connection& c = connection(d);
    // A drawing surface (a Render picture) for this one call, or the one
    // shared until MKXEndText: one kept longer would outlive its window,
    // whose destruction frees it.
    const bool shared = drawable != 0 && c.shared_drawable == drawable;
    int screen = DefaultScreen(d);
    XftDraw* draw = shared ? c.shared : nullptr;
    if (!draw) draw = XftDrawCreate(d, drawable, DefaultVisual(d, screen), DefaultColormap(d, screen));
    if (!draw) return 0;
    if (shared) c.shared = draw;
    // The shared surface keeps its clip: texts side by side in one part of
    // a frame are sent it once.
    auto same = [](const XRectangle& a, const XRectangle& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (clip) {
        if (!shared || !c.shared_clip || !same(*c.shared_clip, *clip)) {
            XRectangle r = *clip;
            XftDrawSetClipRectangles(draw, 0, 0, &r, 1);
        }
    } else if (shared && c.shared_clip) {
        XftDrawSetClip(draw, nullptr);
    }
    if (shared) c.shared_clip = clip ? std::optional<XRectangle>(*clip) : std::nullopt;
    // The GC's values are kept by Xlib: reading the foreground asks the server nothing.
    XGCValues values{};
    XGetGCValues(d, gc, GCForeground, &values);
    XftColor colour{};
    colour.pixel = values.foreground;
    colour.color = colour_of(d, c, values.foreground);
    XftDrawStringUtf8(draw, &colour, font.xft, x, y, reinterpret_cast<const FcChar8*>(text), length);
    if (!shared) XftDrawDestroy(draw);
    return 1;
}

int draw_core(Display* d, Drawable drawable, GC gc, TextFont& font, int x, int y, const char* text,
              int length, const XRectangle* clip) {
    if (clip) {
        // A context of our own takes the clip: the caller's may carry one of
        // its own that later drawing still needs, which Xlib cannot read back.
        Connection& c = connection(d);
        if (!c.clipped_text) c.clipped_text = XCreateGC(d, drawable, 0, nullptr);
        XCopyGC(d, gc, GCForeground | GCFunction | GCPlaneMask, c.clipped_text);
        gc = c.clipped_text;
        XRectangle r = *clip;
        XSetClipRectangles(d, gc, 0, 0, &r, 1, Unsorted);
    }
    XSetFont(d, gc, font.core->fid);
    XDrawString(d, drawable, gc, x, y, text, length);
    return 1;
}

// What runs on threads of their own before the first MKXLoadFont:
// fontconfig's set-up (MKXPrepareFonts), then the font MKXPreloadFont named.
struct FontsAhead {
    std::shared_future<void> setup;
    Display* display = nullptr;  // the preloaded font's connection and name
    std::string name;
    std::future<XftFont*> font;  // valid until MKXLoadFont takes it
};

FontsAhead& fonts_ahead() {
    static FontsAhead ahead;
    return ahead;
}

// Waits for the threads above (Xft serves one thread at a time); true, with
// the font (null: nothing matched), when the preloaded one is d's name.
bool take_preloaded(Display* d, const std::string& name, XftFont*& xft) {
    FontsAhead& ahead = fonts_ahead();
    if (ahead.setup.valid()) ahead.setup.wait();
    if (!ahead.font.valid()) return false;
    XftFont* opened = ahead.font.get();
    if (ahead.display == d && ahead.name == name) {
        xft = opened;
        return true;
    }
    if (opened) XftFontClose(ahead.display, opened);
    return false;
}

}  // namespace

void MKXPrepareFonts() {
    FontsAhead& ahead = fonts_ahead();
    if (!ahead.setup.valid()) ahead.setup = std::async(std::launch::async, [] { FcInit(); }).share();
}

void MKXPreloadFont(Display* d, const char* name) {
    FontsAhead& ahead = fonts_ahead();
    if (!d || !name || name[0] == '-' || ahead.font.valid()) return;
    ahead.display = d;
    ahead.name = name;
    ahead.font = std::async(std::launch::async, [setup = ahead.setup, d, pattern = ahead.name] {
        // Xft's record of the connection (the Render extension's queries,
        // round trips) needs nothing of fontconfig's set-up: made meanwhile.
        XftDefaultHasRender(d);
        if (setup.valid()) setup.wait();
        return XftFontOpenName(d, DefaultScreen(d), pattern.c_str());
    });
}

MKXFont* MKXLoadFont(Display* d, const char* name) {
    if (!d || !name) return nullptr;
    XftFont* preloaded = nullptr;
    const bool taken = take_preloaded(d, name, preloaded);
    // Ids of our own: a server's font ids repeat on the next connection.
    static Font next_id = 1;
    auto font = std::make_unique<TextFont>();
    font->display = d;
    // Xft's hook for the connection's close comes with its first font, ours
    // (connection below) after it, wherever the font was opened: ours runs first.
    if (name[0] != '-') font->xft = taken ? preloaded : XftFontOpenName(d, DefaultScreen(d), name);
    if (font->xft) {
        font->ascent = font->xft->ascent;
        font->descent = font->xft->descent;
    } else {
        // An XLFD name; or fontconfig knows no font at all, and the server's
        // own fonts ("fixed") are all there is.
        font->core = XLoadQueryFont(d, name);
        if (!font->core) return nullptr;
        font->ascent = font->core->ascent;
        font->descent = font->core->descent;
    }
    font->fid = next_id++;
    TextFont* result = font.get();
    connection(d).fonts.push_back(result);
    all_fonts().push_back(std::move(font));
    return result;
}

int MKXTextWidth(MKXFont* base, const char* text, int length) {
    if (!base || !text || length <= 0) return 0;
    auto& font = static_cast<TextFont&>(*base);
    if (font.core) return XTextWidth(font.core, text, length);
    if (!font.xft) return 0;
    // Xft's width of a text is the sum of its glyphs' advances, so ASCII
    // characters are summed from the kept advances; Xft measures the rest of
    // the text from the first other character on.
    int width = 0;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= font.ascii_advance.size()) {
            XGlyphInfo extents{};
            XftTextExtentsUtf8(font.display, font.xft, reinterpret_cast<const FcChar8*>(text + i), length - i,
                               &extents);
            return width + extents.xOff;
        }
        width += ascii_advance(font, c);
    }
    return width;
}

void MKXBeginText(Display* d, Drawable drawable) {
    MKXEndText(d);
    connection(d).shared_drawable = drawable;
}

void MKXEndText(Display* d) {
    Connection& c = connection(d);
    if (c.shared) XftDrawDestroy(c.shared);
    c.shared = nullptr;
    c.shared_drawable = 0;
    c.shared_clip.reset();
}

int MKXDrawText(Display* d, Drawable drawable, GC gc, MKXFont* base, int x, int y, const char* text,
                int length, const XRectangle* clip) {
    if (!d || !base || !text || length <= 0) return 0;
    if (clip && (clip->width == 0 || clip->height == 0)) return 0;
    auto& font = static_cast<TextFont&>(*base);
    if (font.display != d || (!font.core && !font.xft)) return 0;
    return font.core ? draw_core(d, drawable, gc, font, x, y, text, length, clip)
                     : draw_xft(d, drawable, gc, font, x, y, text, length, clip);
}
