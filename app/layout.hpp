// Where each widget of the main window sits: set-up, frame drawing and the
// tests all take the rectangles from here.
#pragma once

struct WidgetRect {
    int x = 0;  // pixels, window coordinates
    int y = 0;
    int width = 0;
    int height = 0;
};

namespace layout {

inline constexpr WidgetRect kTitle{20, 12, 920, 26};
inline constexpr WidgetRect kStatus{20, 40, 920, 26};
inline constexpr WidgetRect kGraph{20, 70, 920, 220};
inline constexpr WidgetRect kTable{20, 300, 920, 230};
inline constexpr WidgetRect kRefresh{20, 545, 120, 34};
inline constexpr WidgetRect kStop{160, 545, 120, 34};
inline constexpr WidgetRect kMock{300, 545, 180, 34};
inline constexpr WidgetRect kSummary{20, 600, 920, 28};
// The energy line sits in the room under the summary.
inline constexpr WidgetRect kEnergy{20, 628, 920, 26};

}  // namespace layout
