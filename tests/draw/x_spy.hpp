// Counts and records the display calls behind the caches. The test
// executable defines XLoadQueryFont, XAllocColor and XTextWidth itself, which
// takes precedence over libX11's, and forwards each call to libX11.
#pragma once

#include "x11_win32/mkx.h"

namespace xspy {

struct Calls {
    int load_query_font = 0;
    int alloc_color = 0;
    int text_width = 0;
    XColor last_color_request{};  // the channels as asked, before the server rounds them
    bool fail_alloc = false;      // make XAllocColor fail without asking the server
};

Calls& calls();

}  // namespace xspy
