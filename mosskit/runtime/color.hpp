// A colour as three plain int channels, 0..255 by convention (nothing clamps).
#pragma once

#include <cmath>

struct Srgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Srgb&, const Srgb&) = default;
};

// The channel nearest a computed value, unclamped like the rest.
inline int nearest_channel(double v) { return static_cast<int>(std::lround(v)); }
