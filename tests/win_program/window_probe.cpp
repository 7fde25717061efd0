// What the program tests ask of voltrace's window from inside the Wine session.
//   window_probe where  waits up to 10 s for the window and prints
//                       "client X Y W H": the client area's screen origin and size
//   window_probe close  asks the window to close, as its close box does
//   window_probe title  prints the title the window goes by
//   window_probe places prints each widget's place in the default window,
//                       "NAME X Y W H" a line, from the program's own layout
// Exit status 1 when the window does not appear.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/layout.hpp"
#include "app/window_title.hpp"

namespace {

HWND find_voltrace() {
    for (int i = 0; i < 200; ++i) {
        HWND hwnd = FindWindowA("MosskitXWin32", kWindowTitle);
        if (hwnd && IsWindowVisible(hwnd)) return hwnd;
        Sleep(50);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "where";
    if (std::strcmp(what, "title") == 0) {
        std::printf("%s\n", kWindowTitle);
        return 0;
    }
    if (std::strcmp(what, "places") == 0) {
        const WindowLayout l = window_layout(960, 680);
        const struct {
            const char* name;
            const WidgetRect& r;
        } places[] = {{"title", l.title},     {"status", l.status}, {"graph", l.graph},
                      {"table", l.table},     {"refresh", l.refresh}, {"stop", l.stop},
                      {"mock", l.mock},       {"summary", l.summary}, {"energy", l.energy}};
        for (const auto& p : places) std::printf("%s %d %d %d %d\n", p.name, p.r.x, p.r.y, p.r.width, p.r.height);
        return 0;
    }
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
