// A private Xvfb server for tests: started with -displayfd so no display
// number is ever fixed, ended when the object goes away.
#pragma once

#include <string>
#include <sys/types.h>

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

}  // namespace mktest
