// The session on Windows: the display layer's own screen, one per process.
#include "tests/support/x_session.hpp"

namespace mktest {

struct XSession::Server {};

XSession::XSession(int, int, int) : display_(XOpenDisplay(nullptr)) {}

XSession::~XSession() {
    if (display_) XCloseDisplay(display_);
}

Display* XSession::reconnect() {
    if (display_) XCloseDisplay(display_);
    display_ = XOpenDisplay(nullptr);
    return display_;
}

std::string XSession::name() const { return ""; }

void XSession::export_display() const {}

}  // namespace mktest
