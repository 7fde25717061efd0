// TListView: rows of text cells as an icon grid, two list modes or a report
// with column headers; one selected row and a scroll position.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/color.hpp"
#include "mosskit/widgets/widget_common.hpp"
#include "x11_win32/mkx.h"

// Rows kept elsewhere (a day of readings), formatted only when asked for:
// the list asks for the rows it draws, nothing more.
struct TListRows {
    virtual ~TListRows() = default;
    virtual int count() const = 0;
    virtual std::vector<std::string> row(int index) const = 0;  // one string per cell
};

struct TListView {
    struct TListColumn {
        std::string title;
        int width = 0;             // pixels
        bool align_right = false;  // numbers: the title and cells end at the right padding
    };

    MK_WIDGET_COMMON;
    int view_mode = 3;  // 0 icon grid, 1 compact list, 2 large list, 3 report
    std::vector<TListColumn> columns;
    std::vector<std::vector<std::string>> rows;  // one string per cell
    const TListRows* row_source = nullptr;       // when set, the rows come from here
    int selected = 0;  // -1: none
    int top = 0;  // first row shown in the list and report modes
    int header_h = 20;  // pixels, report mode
    int row_h = 18;     // pixels, report mode
    Srgb fill_rgb;
    Srgb selection_rgb{180, 205, 240};
    Srgb grid_rgb;
    Srgb disabled_rgb;
    std::function<void()> on_select;  // after a click selects a row

    // What the report view showed at its last draw, so that a frame can move
    // rows that only scrolled instead of drawing them again (list_scroll.hpp).
    struct ShownReport {
        std::uint64_t look = 0;  // what the rows' pixels depend on besides the rows; 0: nothing shown
        int top = 0;
        std::vector<std::vector<std::string>> rows;  // the rows shown, the first at top
        std::vector<int> ink_right;                  // each row's: no text of it reaches this column
        int selected_place = -1;                     // where among them the selected row was
    };
    ShownReport shown;

    TListView(Display* display, int screen, Window window, GC gc, SStyle_Manager* styles, int x,
              int y, int width, int height);

    void add_column(std::string title, int width, bool align_right = false);
    void draw();
    // was: the last drawing, in the same look (null: none to go by).
    void draw_report(SStyle& style, SStyle& text_style, unsigned long selection_pixel,
                     unsigned long grid_pixel, const ShownReport* was);
    bool on_button_press(int x, int y, unsigned button);
    void keep_selection_visible();

    // The top of the report's row shown at place i (0: the first shown),
    // pixels in the window: drawing, hit tests and tests use it alike.
    int report_row_top(int i) const { return y0 + header_h + 2 + i * row_h; }

    int row_count() const;
    // Cells on one line of the icon grid.
    int icons_per_line() const;
    std::vector<std::string> row_at(int index) const;
    // Rows a list or report mode shows at once (0 in the icon grid).
    int page_rows() const;
    // The largest top that still fills the list: the newest rows in view.
    int last_top() const;
    // Moves top by rows (negative: toward the first row), within 0..last_top().
    void scroll_by(int rows);
    // What the report's rows look like besides their texts: the colours,
    // font, places, columns and focus (never 0).
    std::uint64_t report_look() const;
};
