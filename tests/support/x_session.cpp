/*
 * Opens windows on the session's connection and finds catalogue themes by id.
 */
#include "tests/support/x_session.hpp"

#include "mosskit/runtime/theme.hpp"

namespace mktest {

Window XSession::open_window(int x, int y, int width, int height, unsigned long background) const {
    if (!display_) return 0;
    const int screen = MKXDefaultScreen(display_);
    const Window w = XCreateSimpleWindow(display_, MKXRootWindow(display_, screen), x, y,
                                         static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                         MKXBlackPixel(display_, screen), background);
    if (!w) return 0;
    // Chosen before mapping: otherwise the first Expose could be missed and the wait below would
    // not end.
    XSelectInput(display_, w, ExposureMask);
    XMapWindow(display_, w);
    XEvent e;
    XWindowEvent(display_, w, ExposureMask, &e);
    return w;
}

const MkTheme* theme_named(const std::string& id) {
    for (const MkTheme& t : kMkThemes)
        if (id == t.id) return &t;
    return nullptr;
}

}  // namespace mktest
