// A label whose box, font and colour stayed as they were since its last
// draw (a status line whose numbers moved on): it is drawn again only where
// its lines' texts differ: from the first character that changed to the end
// of the longer text, or for a text as wide as before, to the last character
// that changed. Worked out from what the label showed and shows now.
#pragma once

#include <vector>

#include "mosskit/widgets/label.hpp"
#include "x11_win32/mkx.h"

struct XLabelUpdate {
    std::vector<XRectangle> redraw;  // within the label's box; empty when nothing changed
    GtkLabel::Layout next;           // the label laid out as it stands, for GtkLabel::draw to take
};

// Whether the label as it is now differs from its last drawing only inside
// plan.redraw. False: the whole label is to be drawn.
bool mk_label_update(const GtkLabel& label, XLabelUpdate& plan);
