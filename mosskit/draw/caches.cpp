#include "mosskit/draw/caches.hpp"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace xf {

namespace {

// The text-width cache is emptied when a new entry would join more than this many.
constexpr std::size_t kTextCacheLimit = 8192;

// Decided once per process: only exactly "1" or "on" bypasses the caches.
bool caches_in_use() {
    int& state = no_cache();
    if (state == -1) {
        const char* v = std::getenv("MOSSKIT_NO_CACHE");
        state = (v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "on") == 0)) ? 1 : 0;
    }
    return state == 0;
}

// Fonts and colours are kept per connection: a display record can be freed
// (and its fonts with it) and a new one made at the same address, so the key
// holds the connection's id beside the address.
using Connection = std::pair<Display*, unsigned long>;

Connection connection_of(Display* display) { return {display, display ? MKXConnectionId(display) : 0}; }

std::map<std::pair<Connection, std::string>, MKXFont*>& font_map() {
    static std::map<std::pair<Connection, std::string>, MKXFont*> m;
    return m;
}

// Key: connection, screen, packed 0xRRGGBB.
std::map<std::tuple<Connection, int, unsigned>, unsigned long>& color_map() {
    static std::map<std::tuple<Connection, int, unsigned>, unsigned long> m;
    return m;
}

// A width's key: the font's id and the text. Looked up by a view of the
// caller's text, so a hit builds no string.
struct TextKey {
    unsigned long fid;
    std::string text;
};
struct TextKeyView {
    unsigned long fid;
    std::string_view text;
};
struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TextKeyView& k) const {
        return std::hash<std::string_view>{}(k.text) ^ (std::hash<unsigned long>{}(k.fid) * 0x9e3779b97f4a7c15u);
    }
    std::size_t operator()(const TextKey& k) const { return (*this)(TextKeyView{k.fid, k.text}); }
};
struct TextKeyEqual {
    using is_transparent = void;
    static TextKeyView view(const TextKey& k) { return {k.fid, k.text}; }
    static TextKeyView view(const TextKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return view(a).fid == view(b).fid && view(a).text == view(b).text;
    }
};

std::unordered_map<TextKey, int, TextKeyHash, TextKeyEqual>& text_map() {
    static std::unordered_map<TextKey, int, TextKeyHash, TextKeyEqual> m;
    return m;
}

}  // namespace

int& no_cache() {
    static int v = -1;
    return v;
}
int& font_cache_hits() {
    static int v = 0;
    return v;
}
int& font_cache_misses() {
    static int v = 0;
    return v;
}
int& color_cache_hits() {
    static int v = 0;
    return v;
}
int& color_cache_misses() {
    static int v = 0;
    return v;
}
int& text_cache_hits() {
    static int v = 0;
    return v;
}
int& text_cache_misses() {
    static int v = 0;
    return v;
}

std::size_t text_cache_size() { return text_map().size(); }

namespace {

// The text widths are keyed by font id, which a new connection's fonts may
// share with a closed one's: they are forgotten when fonts come from a
// connection other than the last one's.
void note_font_connection(const Connection& c) {
    static Connection last{nullptr, 0};
    if (c == last) return;
    if (last.first) text_map().clear();
    last = c;
}

}  // namespace

MKXFont* load_font_cached(Display* display, const std::string& name) {
    if (name.empty()) return nullptr;
    const bool cached = caches_in_use();
    const Connection connection = connection_of(display);
    auto key = std::make_pair(connection, name);
    if (cached) {
        auto it = font_map().find(key);
        if (it != font_map().end()) {
            ++font_cache_hits();
            return it->second;
        }
    }
    ++font_cache_misses();
    note_font_connection(connection);
    MKXFont* font = MKXLoadFont(display, name.c_str());
    // A failing name is not remembered, so it is asked of the display again next time.
    if (font && cached) font_map()[key] = font;
    return font;
}

unsigned long alloc_color_cached(Display* display, int screen, int r, int g, int b) {
    const bool cached = caches_in_use();
    const unsigned packed =
        (unsigned(r) & 0xffu) << 16 | (unsigned(g) & 0xffu) << 8 | (unsigned(b) & 0xffu);
    auto key = std::make_tuple(connection_of(display), screen, packed);
    if (cached) {
        auto it = color_map().find(key);
        if (it != color_map().end()) {
            ++color_cache_hits();
            return it->second;
        }
    }
    ++color_cache_misses();
    // The 8-bit channel goes into the high byte only: 255 asks for 65280.
    XColor c{};
    c.red = static_cast<unsigned short>((r << 8) & 0xffff);
    c.green = static_cast<unsigned short>((g << 8) & 0xffff);
    c.blue = static_cast<unsigned short>((b << 8) & 0xffff);
    c.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display, MKXDefaultColormap(display, screen), &c)) {
        return MKXBlackPixel(display, screen);
    }
    if (cached) color_map()[key] = c.pixel;
    return c.pixel;
}

int text_width_cached(MKXFont* font, const std::string& text) {
    if (!font) return static_cast<int>(text.size()) * 8;
    if (!caches_in_use()) return MKXTextWidth(font, text.data(), static_cast<int>(text.size()));
    auto& m = text_map();
    auto it = m.find(TextKeyView{font->fid, text});
    if (it != m.end()) {
        ++text_cache_hits();
        return it->second;
    }
    ++text_cache_misses();
    const int width = MKXTextWidth(font, text.data(), static_cast<int>(text.size()));
    if (m.size() > kTextCacheLimit) m.clear();
    m.emplace(TextKey{font->fid, text}, width);
    return width;
}

}  // namespace xf
