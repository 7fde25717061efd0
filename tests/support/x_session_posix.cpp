// The session on Linux: a private Xvfb, and X errors reported as failures.
#include <gtest/gtest.h>

#include "tests/support/x_session.hpp"

#include "tests/support/xvfb.hpp"

namespace mktest {

// Owns the server process through its member, so destroying this struct ends the private Xvfb.
struct XSession::Server {
    Server(int depth, int width, int height) : xvfb(depth, width, height) {}
    PrivateXvfb xvfb;
};

namespace {

// Xlib's default handler ends the process on a protocol error. This one records a non-fatal
// failure and returns, so the test goes on. Errors arrive asynchronously and may be reported
// during a later, unrelated call.
int fail_on_x_error(Display*, XErrorEvent* e) {
    ADD_FAILURE() << "X error " << static_cast<int>(e->error_code) << " on request "
                  << static_cast<int>(e->request_code);
    return 0;
}

}  // namespace

XSession::XSession(int depth, int width, int height)
    : server_(std::make_unique<Server>(depth, width, height)) {
    XSetErrorHandler(fail_on_x_error);
    if (server_->xvfb.ok()) display_ = XOpenDisplay(server_->xvfb.name().c_str());
}

XSession::~XSession() {
    // Runs before server_ is destroyed, so the connection closes while Xvfb is still up.
    if (display_) XCloseDisplay(display_);
}

Display* XSession::reconnect() {
    if (display_) XCloseDisplay(display_);
    display_ = server_->xvfb.ok() ? XOpenDisplay(server_->xvfb.name().c_str()) : nullptr;
    return display_;
}

std::string XSession::name() const { return server_->xvfb.name(); }

void XSession::export_display() const { server_->xvfb.export_display(); }

}  // namespace mktest
