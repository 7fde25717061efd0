#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"

namespace xf {

// Shortens text byte by byte from the end, with "..." when even that fits.
std::string fit_text(const SStyle& style, const std::string& text, int max_width) {
    if (max_width <= 0) return "";
    auto width = [&](const std::string& s) { return text_width_cached(style.font, s); };
    if (width(text) <= max_width) return text;
    std::string head = text;
    if (width("...") <= max_width) {
        while (!head.empty() && width(head + "...") > max_width) head.pop_back();
        return head + "...";
    }
    while (!head.empty() && width(head) > max_width) head.pop_back();
    return head;
}

}  // namespace xf
