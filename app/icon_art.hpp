// voltrace's icon: a lightning bolt over a power trace on a rounded dark
// square. data/voltrace.svg draws the same shapes for the desktop; here they
// are rasterised for the window icon and the Windows icon resource.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// The icon at size x size pixels, row by row, each 0xAARRGGBB (not
// premultiplied); outside the rounded square the pixels are transparent.
std::vector<uint32_t> icon_pixels(int size);

// The icon at each size in the layout of the _NET_WM_ICON property: width,
// height, then width x height pixels, for one size after the other.
std::vector<unsigned long> icon_property(std::initializer_list<int> sizes);
