// Finding another program's top-level window on an X server by its title.
#pragma once

#include <string>

#include "x11_win32/mkx.h"

namespace mktest {

// The first child of the root window titled exactly title and viewable,
// polled until timeout seconds pass; 0 when there is none by then.
Window find_window(Display* d, const std::string& title, double timeout = 10);

}  // namespace mktest
