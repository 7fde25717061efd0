// UTF-8 to UTF-16 for the wide Win32 calls.
#include "x11_win32/internal.hpp"

std::wstring x11_win32::widen(const char* text, int length) {
    if (!text || length == 0) return {};
    // Without the strict flag malformed bytes become U+FFFD.
    int units = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text, length, wide.data(), units) <= 0) return {};
    // A NUL-terminated input counts its terminator.
    if (length < 0) wide.resize(static_cast<size_t>(units) - 1);
    return wide;
}
