// A colour as three plain int channels, 0..255 by convention (nothing clamps).
#pragma once

struct Srgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Srgb&, const Srgb&) = default;
};
