// The pixels of a Windows icon, read back as 0xAARRGGBB rows from the top.
// Windows only: for the tests of window icons and of voltrace.exe's resource.
#pragma once

#include <cstdint>
#include <vector>

#include "x11_win32/internal.hpp"

namespace mktest {

struct IconBits {
    int width = 0, height = 0; // pixels; 0 when the icon could not be read
    std::vector<uint32_t> pixels;
};

inline IconBits icon_bits(HICON icon) {
    IconBits out;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return out;
    BITMAP bitmap{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
        BITMAPINFO request = x11_win32::top_down_dib(bitmap.bmWidth, bitmap.bmHeight);
        std::vector<uint32_t> pixels(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
        HDC screen = GetDC(nullptr);
        if (GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &request, DIB_RGB_COLORS)) {
            out.width = bitmap.bmWidth;
            out.height = bitmap.bmHeight;
            out.pixels = std::move(pixels);
        }
        ReleaseDC(nullptr, screen);
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return out;
}

} // namespace mktest
