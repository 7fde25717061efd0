/*
 * Converts between UTF-8 and UTF-16, and passes a path only if it starts at a drive root or with
 * two separators.
 */
#include <windows.h>

#include <algorithm>

#include "app/power/wide_path.hpp"

std::wstring widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // n counts the terminating null: "abc" gives 4, hence 3 characters; a failed conversion gives
    // 0, hence an empty string.
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
    return w;
}

std::string narrow(const wchar_t* wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring full_path(const std::string& utf8) {
    std::wstring w = widen(utf8);
    std::replace(w.begin(), w.end(), L'/', L'\\');
    // "C:x" is refused, being relative to that drive's current folder, and so is a bare "C:\".
    bool drive = w.size() > 3 && ((w[0] >= L'A' && w[0] <= L'Z') || (w[0] >= L'a' && w[0] <= L'z')) &&
                 w[1] == L':' && w[2] == L'\\';
    bool unc = w.size() > 2 && w[0] == L'\\' && w[1] == L'\\';
    return drive || unc ? w : std::wstring();
}
