/*
 * Turns text from sensors and tools into numbers and refuses whatever does not match in full. The
 * watts functions go through parse_plain_decimal, which checks the whole shape before converting,
 * and then apply the range check. parse_counter stays in integers, so large counts lose no digits.
 * Each parser writes its output only on success, so the caller's old value survives a refusal.
 */
#include "app/power/numbers.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits from i on; returns how many.
std::size_t skip_digits(std::string_view text, std::size_t& i) {
    std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - start;
}

bool in_range(double watts) { return watts >= 0 && watts <= kMaxWatts; }

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool parse_plain_decimal(std::string_view text, double& value) {
    text = trimmed(text);
    std::size_t i = 0;
    std::size_t digits = skip_digits(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skip_digits(text, i);
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and empty text do
    // not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (skip_digits(text, i) == 0) return false;
    }
    if (i != text.size()) return false;
    // The shape is checked above, so strtod only converts: no locale comma,
    // hex or "inf" can reach it.
    double v = std::strtod(std::string(text).c_str(), nullptr);
    // A well-shaped number can still overflow: "1e999" converts to infinity.
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

bool watts_from_text(std::string_view text, double& watts) {
    double v = 0;
    if (!parse_plain_decimal(text, v) || !in_range(v)) return false;
    watts = v;
    return true;
}

bool watts_from_microwatts_text(std::string_view text, double& watts) {
    double v = 0;
    // The limit applies after scaling: "25000000" gives 25 W.
    if (!parse_plain_decimal(text, v) || !in_range(v / 1000000.0)) return false;
    watts = v / 1000000.0;
    return true;
}

bool parse_counter(std::string_view text, std::uint64_t& microjoules) {
    text = trimmed(text);
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (!is_digit(c)) return false;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap silently: with v at
        // 1844674407370955161 a next digit 5 just fits and 6 is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    microjoules = v;
    return true;
}
