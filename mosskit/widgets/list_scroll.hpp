// A report that only scrolled since its last draw (the newest reading joined
// at the bottom, the oldest left at the top): the rows it still shows can
// move up as pixels, as a strip chart's do, and only the rows that came in
// are drawn. Worked out from what the list showed and shows now.
#pragma once

#include <vector>

#include "mosskit/widgets/list_view.hpp"
#include "x11_win32/mkx.h"

struct TListScroll {
    bool moves = false;  // from goes up to to_y (same x and size)
    XRectangle from{};
    int to_y = 0;
    std::vector<XRectangle> redraw;  // where the list draws again (within its box)
};

// Whether the list as it is now equals its last drawing with rows moved up
// and the rest drawn again; cards: where cards of the frame put pixels,
// which stay put and so keep moved rows from under them. False: the whole
// list is to be drawn.
bool mk_list_scroll(const TListView& list, const std::vector<XRectangle>& cards, TListScroll& plan);
