#include <vector>

#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"

namespace xf {

namespace {

constexpr const char* kEllipsis = "\xe2\x80\xa6";  // "…"

// Where each whole UTF-8 character of text ends, in order.
std::vector<std::size_t> character_ends(const std::string& text) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
    return ends;
}

// The longest head of text, cut after a whole character, that fits; a
// head's width only grows with its length, so halving finds it.
template <class Fits>
std::string longest_fitting_head(const std::string& text, Fits fits) {
    const std::vector<std::size_t> ends = character_ends(text);
    std::size_t lo = 0, hi = ends.size();  // heads of up to lo characters fit, of more than hi do not
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits(text.substr(0, ends[mid - 1])))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? std::string() : text.substr(0, ends[lo - 1]);
}

}  // namespace

// Shortens text at the end to the longest head that fits, ending in "…" when
// that fits; spaces before the "…" go too.
std::string fit_text(const SStyle& style, const std::string& text, int max_width) {
    if (max_width <= 0) return "";
    auto width = [&](const std::string& s) { return text_width_cached(style.font, s); };
    if (width(text) <= max_width) return text;
    if (width(kEllipsis) <= max_width) {
        std::string head =
            longest_fitting_head(text, [&](const std::string& h) { return width(h + kEllipsis) <= max_width; });
        while (!head.empty() && head.back() == ' ') head.pop_back();
        return head + kEllipsis;
    }
    return longest_fitting_head(text, [&](const std::string& h) { return width(h) <= max_width; });
}

}  // namespace xf
