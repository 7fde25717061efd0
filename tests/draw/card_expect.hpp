// What a window should show after cards are composited onto a plain background.
#pragma once

#include <cstdint>
#include <vector>

#include "mosskit/draw/card.hpp"
#include "tests/support/pixels.hpp"

namespace drawtest {

// The blend rule, written out: opaque and transparent card pixels skip it.
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 255) return s & 0xFFFFFFu;
    if (a == 0) return d;
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
        out |= ((sc * a + dc * (255 - a)) / 255) << shift;
    }
    return out;
}

// A ww x wh window of background bg after the card of spec is drawn at
// (x0, y0); parts outside the window are dropped.
inline mktest::Pixels expected_window(int ww, int wh, std::uint32_t bg, const xf::CardSpec& spec, int x0,
                              int y0) {
    mktest::Pixels p;
    p.w = ww;
    p.h = wh;
    p.px.assign(static_cast<std::size_t>(ww) * wh, bg);
    int iw = 0, ih = 0;
    const std::vector<std::uint32_t> card = xf::render_card_rgba(spec, iw, ih);
    const int m = xf::card_margin(spec);
    for (int j = 0; j < ih; ++j) {
        for (int i = 0; i < iw; ++i) {
            const int x = x0 - m + i, y = y0 - m + j;
            if (x < 0 || y < 0 || x >= ww || y >= wh) continue;
            p.px[static_cast<std::size_t>(y) * ww + x] =
                over(card[static_cast<std::size_t>(j) * iw + i], bg);
        }
    }
    return p;
}

// Number of differing pixels; -1 when the sizes differ (e.g. a failed read).
inline int mismatches(const mktest::Pixels& got, const mktest::Pixels& want) {
    if (got.px.size() != want.px.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < got.px.size(); ++i) n += got.px[i] != want.px[i];
    return n;
}

}  // namespace drawtest
