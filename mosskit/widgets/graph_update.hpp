// A graph whose range, layout and look stayed as they were since its last
// draw (a reading in the live view, where the lines move by a fraction of a
// pixel): it is drawn again only where its lines, its item axis' labels or
// its legend's entries changed, as the list draws only its new rows. Worked
// out from what the graph showed and shows now.
#pragma once

#include <vector>

#include "mosskit/widgets/graph.hpp"
#include "x11_win32/mkx.h"

// Whether the graph as it is now differs from its last drawing only inside
// redraw (rectangles within its box; empty when nothing changed). False: the
// whole graph is to be drawn. Lays the graph out as its draw does.
bool mk_graph_update(XGraph& graph, std::vector<XRectangle>& redraw);
