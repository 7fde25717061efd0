// voltrace's icon: a lightning bolt over a power trace on a rounded dark
// square. data/voltrace.svg draws the same shapes for the desktop; here they
// are rasterised for the window icon and the Windows icon resource.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The sizes of the window icon and of voltrace.exe's icon resource: those
// that window managers and task bars ask for most (pixels).
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128};

// The icon at size x size pixels, row by row, each 0xAARRGGBB (not
// premultiplied); outside the rounded square the pixels are transparent.
std::vector<uint32_t> icon_pixels(int size);

// The icon at each size in the layout of the _NET_WM_ICON property: width,
// height, then width x height pixels, for one size after the other.
std::vector<unsigned long> icon_property(std::span<const int> sizes);

// icon_property(kIconSizes), drawn at build time (app/tools/write_icon), so
// that start-up does not spend its milliseconds on it.
std::span<const unsigned long> prepared_window_icon();
