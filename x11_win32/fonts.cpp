// X font names mapped onto two Windows system fonts, fontconfig-style names
// onto the face they name, and text measured and drawn with the wide GDI
// calls after conversion from UTF-8.
#include "x11_win32/drawing.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Substrings of the lower-cased name that ask for the monospaced face, and
// for a slanted one. "-o-" (XLFD's oblique slant letter) is deliberately not
// a mark: only the spelled-out word counts.
constexpr const char* kMonospaceMarks[] = {"fixed", "courier", "mono"};
constexpr const char* kItalicMarks[] = {"-i-", "italic", "oblique"};
constexpr const char* kBoldMark = "bold";

constexpr int kDefaultHeight = -13;  // pixels; negative asks GDI for the em height
constexpr size_t kPixelSizeField = 7;  // -foundry-family-weight-slant-width-style-PIXELS-...

constexpr int kPatternDefaultPixels = 13;  // a pattern that names no size
constexpr wchar_t kPatternFallbackFace[] = L"Consolas";

// What a font name asks CreateFontW for.
struct FontRequest {
    int height;  // pixels, negative
    int weight;
    bool italic;
    bool monospaced;
    std::wstring face;  // empty: Consolas or Tahoma, as monospaced says
};

bool contains_any(const std::string& text, const auto& marks) {
    return std::any_of(std::begin(marks), std::end(marks),
                       [&](const char* mark) { return text.find(mark) != std::string::npos; });
}

// Field 7 of the name split at every "-", read as a decimal prefix; fields
// such as "0" or "*" and names with fewer fields give the default height.
int pixel_height(const std::string& name) {
    size_t start = 0;
    for (size_t field = 0; field < kPixelSizeField; ++field) {
        start = name.find('-', start);
        if (start == std::string::npos) return kDefaultHeight;
        ++start;
    }
    // strtol, unlike atoi, is defined for digits beyond the int range.
    const long pixels = std::strtol(name.c_str() + start, nullptr, 10);
    return pixels > 0 ? static_cast<int>(-pixels) : kDefaultHeight;
}

FontRequest request_for(const char* name) {
    const std::string given = name ? name : "fixed";
    std::string lower = given;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return {pixel_height(given), lower.find(kBoldMark) != std::string::npos ? FW_BOLD : FW_NORMAL,
            contains_any(lower, kItalicMarks), contains_any(lower, kMonospaceMarks), {}};
}

// The layer's one memory device context for measuring, with font selected.
// It keeps the last font: a context made per measurement had Wine realise
// the font anew each time, which cost more than measuring the text.
HDC measuring_dc(HFONT font) {
    Layer& l = layer();
    if (!l.measuring_dc) l.measuring_dc = CreateCompatibleDC(nullptr);
    if (l.measuring_dc && l.measuring_font != font) {
        SelectObject(l.measuring_dc, font);
        l.measuring_font = font;
    }
    return l.measuring_dc;
}

// The width of text in font, in pixels.
int measure(HFONT font, const std::wstring& text) {
    SIZE extent{};
    GetTextExtentPoint32W(measuring_dc(font), text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

bool face_installed(const std::wstring& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    face.copy(wanted.lfFaceName, face.size());
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
            *reinterpret_cast<bool*>(found_flag) = true;
            return 0;  // one is enough
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// A fontconfig-style pattern, "Family:pixelsize=13:bold": the family where
// it is installed (else Consolas), the pixel size (or size in points at 96
// dots per inch), bold and italic or oblique.
FontRequest pattern_request(const std::string& pattern) {
    std::string lower = pattern;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto number_after = [&](const char* key) -> double {
        size_t at = lower.find(key);
        return at == std::string::npos ? 0 : std::strtod(lower.c_str() + at + std::strlen(key), nullptr);
    };
    double pixels = number_after(":pixelsize=");
    if (pixels <= 0) pixels = number_after(":size=") * 96 / 72;
    if (pixels <= 0 || pixels > 1000) pixels = kPatternDefaultPixels;
    std::wstring face = widen(pattern.substr(0, pattern.find(':')).c_str());
    if (!face_installed(face)) face = kPatternFallbackFace;
    return {-static_cast<int>(pixels + 0.5), lower.find("bold") != std::string::npos ? FW_BOLD : FW_NORMAL,
            lower.find("italic") != std::string::npos || lower.find("oblique") != std::string::npos, true,
            face};
}

XCharStruct bounds(int width, int ascent, int descent) {
    XCharStruct c{};
    c.width = width;
    c.ascent = ascent;
    c.descent = descent;
    return c;
}

// Creates, measures and registers the font a request asks for; null when GDI
// refuses it. The caller holds layer().mu.
XFontStruct* register_font(const FontRequest& request) {
    const wchar_t* face = !request.face.empty() ? request.face.c_str()
                          : request.monospaced   ? L"Consolas"
                                                 : L"Tahoma";
    HFONT font = CreateFontW(
        request.height, 0, 0, 0, request.weight, request.italic, FALSE, FALSE, DEFAULT_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
        request.monospaced ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS, face);
    if (!font) return nullptr;

    TEXTMETRICW metrics{};
    GetTextMetricsW(measuring_dc(font), &metrics);
    const int em = measure(font, L"M");
    const int narrow = request.monospaced ? em : metrics.tmAveCharWidth;
    const int wide = request.monospaced ? em : metrics.tmMaxCharWidth;

    auto info = std::make_unique<XFontStruct>();  // zeroed
    info->fid = layer().next_font++;
    info->min_char_or_byte2 = 32;
    info->max_char_or_byte2 = 255;
    info->min_bounds = bounds(narrow, metrics.tmAscent, metrics.tmDescent);
    info->max_bounds = bounds(wide, metrics.tmAscent, metrics.tmDescent);
    info->ascent = metrics.tmAscent;
    info->descent = metrics.tmDescent;
    XFontStruct* result = info.get();
    layer().fonts[result->fid] = FontImpl{font, std::move(info)};
    return result;
}

// The GDI font behind a text font, or null when it is gone.
HFONT gdi_font_of(const MKXFont* font) {
    if (!font || !font->display) return nullptr;
    auto entry = layer().fonts.find(font->fid);
    return entry == layer().fonts.end() ? nullptr : entry->second.gdi_font;
}

}  // namespace

void x11_win32::unselect_measuring_font() {
    if (layer().measuring_dc) SelectObject(layer().measuring_dc, GetStockObject(SYSTEM_FONT));
    layer().measuring_font = nullptr;
}

XFontStruct* XLoadQueryFont(Display*, const char* name) {
    Lock lock(layer().mu);
    return register_font(request_for(name));
}

// GDI has nothing to set up before the first font, and opens one at once.
void MKXPrepareFonts() {}
void MKXPreloadFont(Display*, const char*) {}

MKXFont* MKXLoadFont(Display* display, const char* name) {
    if (!display || !name) return nullptr;
    Lock lock(layer().mu);
    const XFontStruct* info = register_font(name[0] == '-' ? request_for(name) : pattern_request(name));
    if (!info) return nullptr;
    auto font = std::make_unique<MKXFont>();
    font->display = display;
    font->fid = info->fid;
    font->ascent = info->ascent;
    font->descent = info->descent;
    layer().text_fonts.push_back(std::move(font));
    return layer().text_fonts.back().get();
}

int MKXTextWidth(MKXFont* font, const char* text, int length) {
    if (!text || length <= 0) return 0;
    Lock lock(layer().mu);
    HFONT gdi_font = gdi_font_of(font);
    if (!gdi_font) return 0;
    return measure(gdi_font, widen(text, length));
}

// GDI draws text straight into the drawable's bitmap: there is no surface
// per call to share.
void MKXBeginText(Display*, Drawable) {}
void MKXEndText(Display*) {}

int MKXDrawText(Display* display, Drawable d, GC gc, MKXFont* font, int x, int y, const char* text,
                int length, const XRectangle* clip) {
    if (!text || length <= 0) return 0;
    if (clip && (clip->width == 0 || clip->height == 0)) return 0;
    Lock lock(layer().mu);
    if (!gdi_font_of(font) || font->display != display) return 0;
    GC context = resolve_gc(gc);
    if (!context) return 0;
    context->font = font->fid;  // as XSetFont would
    const std::wstring wide = widen(text, length);
    return draw_with_gc(d, context, Paint::text, [&](const Applied& a, const _XGC&) {
        SetTextAlign(a.hdc, TA_BASELINE);
        if (clip) {
            RECT box{clip->x, clip->y, clip->x + clip->width, clip->y + clip->height};
            ExtTextOutW(a.hdc, x, y, ETO_CLIPPED, &box, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
        } else {
            TextOutW(a.hdc, x, y, wide.c_str(), static_cast<int>(wide.size()));
        }
    });
}

int XFreeFont(Display*, XFontStruct* font_struct) {
    if (!font_struct) return 0;
    Lock lock(layer().mu);
    // Found by address, so that a record freed before is never read.
    auto entry = std::find_if(layer().fonts.begin(), layer().fonts.end(), [&](const auto& registered) {
        return registered.second.info.get() == font_struct;
    });
    if (entry == layer().fonts.end()) return 1;
    // GDI does not delete a font that a device context still has selected.
    for (const auto& d : layer().drawables)
        if (d->hdc && d->font == entry->second.gdi_font) {
            SelectObject(d->hdc, GetStockObject(SYSTEM_FONT));
            d->font = nullptr;
        }
    if (layer().measuring_font == entry->second.gdi_font) unselect_measuring_font();
    DeleteObject(entry->second.gdi_font);
    layer().fonts.erase(entry);
    return 1;
}

int XTextWidth(XFontStruct* font_struct, const char* string, int count) {
    if (!font_struct || !string || count <= 0) return 0;
    Lock lock(layer().mu);
    auto entry = layer().fonts.find(font_struct->fid);
    if (entry == layer().fonts.end()) return count * font_struct->max_bounds.width;
    return measure(entry->second.gdi_font, widen(string, count));
}

int XDrawString(Display*, Drawable d, GC gc, int x, int y, const char* string, int length) {
    // A negative length names no text (Xlib would read before the string).
    if (!string || length < 0) return 0;
    const std::wstring text = widen(string, length);
    return draw_with_gc(d, gc, Paint::text, [&](const Applied& a, const _XGC&) {
        // Left edge at x, baseline at y; the transparent background mode that
        // apply_gc set leaves the pixels between the glyphs alone.
        SetTextAlign(a.hdc, TA_BASELINE);
        TextOutW(a.hdc, x, y, text.c_str(), static_cast<int>(text.size()));
    });
}

int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* string,
                     int length) {
    // Unlike Xlib, the text's background is not filled.
    return XDrawString(display, d, gc, x, y, string, length);
}
