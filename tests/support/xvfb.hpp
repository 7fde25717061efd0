// A private Xvfb server for tests: started with -displayfd so no display
// number is ever fixed, ended when the object goes away.
#pragma once

#include <string>
#include <sys/types.h>

#include "x11_win32/mkx.h"

namespace mktest {

class PrivateXvfb {
public:
    // depth: bits per pixel of screen 0; width/height: screen size in pixels.
    explicit PrivateXvfb(int depth = 24, int width = 1280, int height = 1024);
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    bool ok() const { return !name_.empty(); }
    // ":N", usable as DISPLAY.
    const std::string& name() const { return name_; }
    // The server's process (for benchmarks that count its CPU time).
    pid_t pid() const { return pid_; }
    // Sets DISPLAY in this process's environment to the server.
    void export_display() const;

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A connection to the server (":N") that stays open, and owned, until the
// process ends: the drawing caches key fonts and colours by the connection's
// address, which a connection opened after a close could get again. Null
// when the server does not answer.
Display* open_lasting_connection(const std::string& name);

}  // namespace mktest
