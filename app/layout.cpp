#include "app/layout.hpp"

#include <algorithm>

namespace {

// The window the rectangles were first drawn for: its layout is still theirs.
constexpr int kDesignHeight = 680;  // pixels
constexpr int kMargin = 20;         // pixels, left and right of every widget

constexpr int kGraphTop = 70;
constexpr int kGraphHeight = 220;  // pixels at the design height
constexpr int kTableHeight = 230;
constexpr int kGraphToTable = 10;     // gap, pixels
constexpr int kTableToButtons = 15;
constexpr int kButtonsToSummary = 21;  // below the buttons' bottom
constexpr int kButtonHeight = 34;

}  // namespace

WindowLayout window_layout(int width, int height) {
    width = std::max(width, kMinWindowWidth);
    height = std::max(height, kMinWindowHeight);
    const int wide = width - 2 * kMargin;
    // The graph shows the readings: it takes three fifths of any height
    // gained, and gives up only two fifths of any height lost.
    const int extra = height - kDesignHeight;
    const int graph_extra = extra * (extra >= 0 ? 3 : 2) / 5;

    WindowLayout l;
    l.title = {kMargin, 12, wide, 26};
    l.status = {kMargin, 40, wide, 26};
    l.graph = {kMargin, kGraphTop, wide, kGraphHeight + graph_extra};
    l.table = {kMargin, l.graph.bottom() + kGraphToTable, wide, kTableHeight + extra - graph_extra};
    const int buttons = l.table.bottom() + kTableToButtons;
    l.refresh = {kMargin, buttons, 120, kButtonHeight};
    l.stop = {160, buttons, 120, kButtonHeight};
    l.mock = {300, buttons, 180, kButtonHeight};
    l.summary = {kMargin, buttons + kButtonHeight + kButtonsToSummary, wide, 28};
    l.energy = {kMargin, l.summary.bottom(), wide, 26};
    return l;
}
