// The tests' one window fixture: a private display session (a private Xvfb
// on Linux, the display layer's own screen on Windows) with one connection,
// windows made on it, and the catalogue's themes by name. On Linux an X
// error fails the running test instead of ending the process.
#pragma once

#include <memory>
#include <string>

#include "x11_win32/mkx.h"

struct MkTheme;

namespace mktest {

class XSession {
public:
    // depth: bits per pixel of the screen; width, height: its size in pixels
    // (Linux; the Windows layer's screen is the system's).
    explicit XSession(int depth = 24, int width = 1280, int height = 1024);
    ~XSession();  // closes the connection, then ends the server
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Null when the session could not be started.
    Display* display() const { return display_; }
    // The session as DISPLAY names it (":N"); empty on Windows.
    std::string name() const;
    // Sets DISPLAY to the session for the programs a test starts and for
    // xdotool (Linux; Windows has one screen for all).
    void export_display() const;
    // Closes the connection and opens a new one to the same session, as a
    // program started again would; the new connection, or null.
    Display* reconnect();
    // A mapped top-level window of width x height pixels filled with
    // background, once it is on the screen (its first Expose taken).
    Window open_window(int x, int y, int width, int height, unsigned long background) const;

private:
    struct Server;
    std::unique_ptr<Server> server_;
    Display* display_ = nullptr;
};

// The catalogue's theme of that id; null for any other id ("" too).
const MkTheme* theme_named(const std::string& id);

}  // namespace mktest
