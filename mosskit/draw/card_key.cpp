/*
 * Compares card keys and hashes them for hashed containers. Equality tests the fields one by one
 * and the hash mixes those same fields, so equal keys hash alike. A field that is hashed but not
 * compared would break that rule.
 */
#include <cstdint>
#include <functional>

#include "mosskit/draw/card.hpp"

namespace xf {

bool CardKey::operator==(const CardKey& o) const {
    return width == o.width && height == o.height && radius == o.radius && border == o.border &&
           shadow_dy == o.shadow_dy && shadow_blur == o.shadow_blur &&
           shadow_alpha == o.shadow_alpha && top == o.top && bottom == o.bottom &&
           border_rgb == o.border_rgb && backdrop == o.backdrop;
}

// FNV-style mixing over the fields in order, with 64-bit wrap-around.
std::size_t CardKeyHash::operator()(const CardKey& k) const {
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t h = 0x14650fb0739d0383ull;
    for (int v : {k.width, k.height, k.radius, k.border, k.shadow_dy, k.shadow_blur}) {
        h = (h ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(v))) * kPrime;
    }
    // 0.0 and -0.0 compare equal, so neither is mixed in and both leave the same hash.
    if (k.shadow_alpha != 0) h ^= std::hash<double>{}(k.shadow_alpha);
    h *= kPrime;
    for (const Srgb& c : {k.top, k.bottom, k.border_rgb, k.backdrop}) {
        // Channels outside 0..255 can overlap here: r = 1 and g = 256 pack alike. That only costs
        // a collision, since equality compares them separately.
        const std::int32_t packed = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 |
            static_cast<std::uint32_t>(c.b));
        h = (h ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(packed))) * kPrime;
    }
    return static_cast<std::size_t>(h);
}

}  // namespace xf
