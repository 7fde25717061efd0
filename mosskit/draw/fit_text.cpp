#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"

namespace xf {

namespace {

constexpr const char* kEllipsis = "\xe2\x80\xa6";  // "…"

// Drops the last character, a whole UTF-8 sequence.
void drop_last_character(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

}  // namespace

// Shortens text character by character from the end, ending in "…" when
// that fits; spaces before the "…" go too.
std::string fit_text(const SStyle& style, const std::string& text, int max_width) {
    if (max_width <= 0) return "";
    auto width = [&](const std::string& s) { return text_width_cached(style.font, s); };
    if (width(text) <= max_width) return text;
    std::string head = text;
    if (width(kEllipsis) <= max_width) {
        while (!head.empty() && width(head + kEllipsis) > max_width) drop_last_character(head);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        return head + kEllipsis;
    }
    while (!head.empty() && width(head) > max_width) drop_last_character(head);
    return head;
}

}  // namespace xf
