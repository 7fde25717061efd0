#include "app/text_bar.hpp"

int text_bar_fill(double watts, double scale) {
    if (scale <= 0) return 0;
    // Limited as a double: an int conversion of an out-of-range or NaN value
    // (an "inf" reading) is undefined.
    double k = watts / scale * kTextBarWidth + 0.5;
    if (!(k >= 0)) return 0;
    if (k >= kTextBarWidth) return kTextBarWidth;
    return static_cast<int>(k);
}

std::string text_bar(double watts, double scale) {
    int k = text_bar_fill(watts, scale);
    return std::string(k, '#') + std::string(kTextBarWidth - k, '-');
}
