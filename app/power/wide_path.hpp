// UTF-8 and Windows' wide strings, and full paths, for the Windows files of
// the power sources. Windows only.
#pragma once

#include <string>

std::wstring widen(const std::string& utf8);
std::string narrow(const wchar_t* wide);

// The path with "\" separators when it is a full one ("C:\...", "\\server\..."),
// else empty: a bare or relative name would be searched for, in the program's
// and the current folder among others.
std::wstring full_path(const std::string& utf8);
