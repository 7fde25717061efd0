// What the program tests ask of voltrace's window from inside the Wine session.
//   window_probe where  waits up to 10 s for the window and prints
//                       "client X Y W H": the client area's screen origin and size
//   window_probe close  asks the window to close, as its close box does
// Exit status 1 when the window does not appear.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HWND find_voltrace() {
    for (int i = 0; i < 200; ++i) {
        HWND hwnd = FindWindowW(L"MosskitXWin32", L"voltrace - harborline");
        if (hwnd && IsWindowVisible(hwnd)) return hwnd;
        Sleep(50);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "where";
    HWND hwnd = find_voltrace();
    if (!hwnd) {
        std::printf("no voltrace window\n");
        return 1;
    }
    if (std::strcmp(what, "close") == 0) return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? 0 : 1;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT client{};
    GetClientRect(hwnd, &client);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    return 0;
}
