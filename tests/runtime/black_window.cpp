// A minimal framework program for the screenshot tests: one window that is
// never drawn into, black unless the word "white" is among the arguments,
// with the service thread started as an application would.
#include <algorithm>

#include "mosskit/runtime/options.hpp"
#include "mosskit/runtime/service.hpp"
#include "x11_win32/mkx.h"

int main(int argc, char** argv) {
    XInitThreads();
    static MkOptions opts;
    const int parsed = mk_options_parse(argc, argv, "mk_black_window", "1", nullptr, {},
                                        {"max_temp_millic", "battery_percent"}, opts);
    if (parsed != 0) return parsed == 1 ? 0 : 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = MKXDefaultScreen(display);
    const bool white = std::find(opts.rest.begin(), opts.rest.end(), "white") != opts.rest.end();
    const unsigned long background = white ? MKXWhitePixel(display, screen) : MKXBlackPixel(display, screen);
    const Window window = XCreateSimpleWindow(display, MKXRootWindow(display, screen), 10, 10, 320, 200, 0,
                                              background, background);
    mk_start_common(display, window);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    for (XEvent event;;) XNextEvent(display, &event);
}
