#include "tests/support/find_window.hpp"

#include <chrono>
#include <thread>

namespace mktest {

namespace {

Window viewable_named(Display* d, const std::string& title) {
    Window root_ret, parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // A window of a program that is ending may vanish between the tree query
    // and the questions about it: that BadWindow is expected, not a failure.
    // Errors of earlier requests still reach the caller's handler.
    XSync(d, False);
    XErrorHandler previous = XSetErrorHandler(mkx_ignore_x_error);
    if (XQueryTree(d, MKXRootWindow(d, MKXDefaultScreen(d)), &root_ret, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attrs;
            if (XFetchName(d, children[i], &name) && name && title == name &&
                XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable)
                found = children[i];
            if (name) XFree(name);
        }
    }
    if (children) XFree(children);
    XSync(d, False);
    XSetErrorHandler(previous);
    return found;
}

}  // namespace

Window find_window(Display* d, const std::string& title, double timeout) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
        if (Window w = viewable_named(d, title)) return w;
        if (std::chrono::steady_clock::now() >= end) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace mktest
