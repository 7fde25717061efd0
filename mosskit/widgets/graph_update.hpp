// A graph whose range, layout and look stayed as they were since its last
// draw (a reading in the live view, where the lines move by a fraction of a
// pixel): it is drawn again only where its lines, its item axis' labels or
// its legend's entries changed, as the list draws only its new rows. Worked
// out from what the graph showed and shows now.
#pragma once

#include <optional>
#include <vector>

#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/graph_frame.hpp"
#include "x11_win32/mkx.h"

struct XGraphUpdate {
    std::vector<XRectangle> redraw;  // within the graph's box; empty when nothing changed
    // The graph laid out as it stands and what its draw will show, for
    // XGraph::draw(plan) to take.
    std::optional<xgraph::Frame> frame;
    XGraph::Shown next;
};

// Whether the graph as it is now differs from its last drawing only inside
// plan.redraw. False: the whole graph is to be drawn. Lays the graph out as
// its draw does.
bool mk_graph_update(XGraph& graph, XGraphUpdate& plan);
