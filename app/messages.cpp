#include "app/messages.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/text_bar.hpp"

namespace {

// Mean change per sample from the first to the last, 0 with fewer than two.
double trend_per_sample(std::size_t samples, double first_w, double last_w) {
    return samples < 2 ? 0 : (last_w - first_w) / static_cast<double>(samples - 1);
}

const char* trend_suffix(double trend) {
    if (trend > 0.5) return " (rising)";
    if (trend < -0.5) return " (falling)";
    return " (flat)";
}

// A value below 1e15 times a power of ten up to 1000 is exact in a 64-bit
// significand (53 + 10 bits), so rounding that to the nearest integer, ties
// to even, rounds as printf rounds the exact binary value, for a tenth of
// to_chars' cost: the list writes its rows' times and watts at every reading.
bool small_fixed_text(double value, int decimals, std::string& text) {
    if constexpr (std::numeric_limits<long double>::digits < 64) return false;
    if (decimals < 0 || decimals > 3 || !(std::fabs(value) < 1e15)) return false;
    constexpr unsigned long long kScale[] = {1, 10, 100, 1000};
    const unsigned long long scale = kScale[decimals];
    const auto n = static_cast<unsigned long long>(std::nearbyintl(std::fabs(static_cast<long double>(value)) * scale));
    char digits[32];
    char* end = digits;
    if (std::signbit(value)) *end++ = '-';  // printf keeps the sign of what rounds to zero
    end = std::to_chars(end, digits + 24, n / scale).ptr;  // 20 digits at most, and room for the decimals
    if (decimals > 0) {
        end[0] = '.';
        unsigned long long fraction = n % scale;
        for (int k = decimals; k > 0; --k, fraction /= 10) end[k] = static_cast<char>('0' + fraction % 10);
        end += decimals + 1;
    }
    text.assign(digits, end);
    return true;
}

}  // namespace

std::string source_line(const std::string& source_name) {
    char text[640];
    std::snprintf(text, sizeof text, "voltrace: source: %s", source_name.c_str());
    return text;
}

std::string reading_line(double seconds, double watts, double scale, bool whole_seconds) {
    char line[96];
    std::snprintf(line, sizeof line, whole_seconds ? "  %5.0fs %6.1fW |%s|" : "  %5.1fs %6.1fW |%s|", seconds,
                  watts, text_bar(watts, scale).c_str());
    return line;
}

std::string fixed_text(double value, int decimals) {
    std::string small;
    if (small_fixed_text(value, decimals, small)) return small;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error == std::errc()) return std::string(text, end);
    std::snprintf(text, sizeof text, "%.*f", decimals, value);  // beyond 64 characters: cut, as printf cuts
    return text;
}

std::string seconds_text(double seconds, bool whole_seconds) { return fixed_text(seconds, whole_seconds ? 0 : 1); }

std::string energy_line(const EnergyMeter& energy, double limit_w) {
    if (!energy.started) return std::string();
    long seconds = static_cast<long>(energy.seconds());
    char line[160];
    int n = std::snprintf(line, sizeof line, "energy %.3f Wh over %d:%02d:%02d, average %.1f W",
                          energy.total_joules() / 3600.0, static_cast<int>(seconds / 3600),
                          static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                          energy.average_watts());
    if (limit_w > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof line)
        std::snprintf(line + n, sizeof line - n, ", limit %.0f W", limit_w);
    return line;
}

std::string stopped_line(std::size_t samples, double min_w, double max_w, double last_w) {
    char line[256];
    std::snprintf(line, sizeof line, "voltrace: stopped after %d samples; watts min %.1f, max %.1f, last %.1f W",
                  static_cast<int>(samples), min_w, max_w, last_w);
    return line;
}

std::string summary_line(const std::string& source, std::size_t samples, double min_w, double max_w,
                         double last_w, double first_w) {
    double trend = trend_per_sample(samples, first_w, last_w);
    char line[256];
    std::snprintf(line, sizeof line,
                  "voltrace: %.80s: %d samples; watts min %.1f, max %.1f, last %.1f W; "
                  "trend %+.1f W/sample%s",
                  source.c_str(), static_cast<int>(samples), min_w, max_w, last_w, trend, trend_suffix(trend));
    return line;
}

std::string example_line(std::size_t samples, double min_w, double max_w, double last_w, double first_w) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "example: %d samples; watts min %.1f, max %.1f, last %.1f W; trend %+.1f W/sample",
                  static_cast<int>(samples), min_w, max_w, last_w, trend_per_sample(samples, first_w, last_w));
    return line;
}
