// List view clicks in every mode and keep_selection_visible.
#include <gtest/gtest.h>

#include "mosskit/runtime/theme.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/widgets/look.hpp"

namespace {

// The application's list: 920 x 230 at (20, 300).
constexpr int kX0 = 20, kY0 = 300;

// Null display, GC and styles are enough here because no test in these suites draws; clicks,
// scrolling and selection work from the geometry alone.
TListView app_list() { return TListView(nullptr, 0, 0, nullptr, nullptr, kX0, kY0, 920, 230); }

// Replaces the demo rows with n one-cell rows, each holding its own index as text.
void set_rows(TListView& l, int n) {
    l.rows.clear();
    for (int i = 0; i < n; ++i) l.rows.push_back({std::to_string(i)});
}

TEST(ListConstruct, DemoContent) {
    // The active theme is shared by the whole program. Null selects the built-in colours checked
    // first, and the saved pointer goes back at the end so that later tests don't inherit the
    // theme set below.
    const MkTheme* saved = mk_theme_active_ref();
    mk_theme_active_ref() = nullptr;
    TListView l = app_list();
    EXPECT_EQ(l.class_name, "TListView");
    EXPECT_EQ(l.text, "TListView");
    EXPECT_EQ(l.view_mode, 3);
    ASSERT_EQ(l.columns.size(), 3u);
    EXPECT_EQ(l.columns[1].title, "Size");
    EXPECT_EQ(l.columns[1].width, 70);
    ASSERT_EQ(l.rows.size(), 6u);
    EXPECT_EQ(l.rows[3], (std::vector<std::string>{"delta.zip", "1.2 MB", "Archive"}));
    EXPECT_EQ(l.fill_rgb, (Srgb{255, 255, 255}));
    EXPECT_EQ(l.grid_rgb, (Srgb{215, 215, 215}));
    EXPECT_EQ(l.disabled_rgb, (Srgb{140, 140, 140}));
    EXPECT_EQ(l.selection_rgb, (Srgb{180, 205, 240}));
    // A column is appended to the three demo ones and the six rows stay as they are; a caller who
    // wants only its own columns has to clear the list first.
    l.add_column("BAR", 600);
    ASSERT_EQ(l.columns.size(), 4u);
    EXPECT_EQ(l.columns[3].title, "BAR");
    EXPECT_EQ(l.rows.size(), 6u);
    // A second list is built after the switch, since the colours are compared on a freshly
    // constructed list.
    mk_theme_active_ref() = &kMkThemes[6];  // nord
    TListView themed = app_list();
    EXPECT_EQ(themed.fill_rgb, (Srgb{0x2e, 0x34, 0x40}));
    EXPECT_EQ(themed.grid_rgb, (Srgb{0x4c, 0x56, 0x6a}));
    EXPECT_EQ(themed.disabled_rgb, (Srgb{0xd8, 0xde, 0xe9}));
    mk_theme_active_ref() = saved;
}

struct ClickCase {
    const char* name;
    int mode;
    int top;
    int x;
    int y;
    unsigned button;
    // Doubles as the expected focus state, because the test compares both the return value and
    // focused with it.
    bool taken;
    int selected;  // after the click; starts at 0
    int callbacks;
};

class ListClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ListClick, Selects) {
    const ClickCase& c = GetParam();
    TListView l = app_list();
    set_rows(l, 40);
    l.view_mode = c.mode;
    l.top = c.top;
    int selects = 0;
    l.on_select = [&selects] { ++selects; };
    EXPECT_EQ(l.on_button_press(c.x, c.y, c.button), c.taken);
    EXPECT_EQ(l.selected, c.selected);
    // A press inside the list takes focus even if it hits no row, as on the header.
    EXPECT_EQ(l.focused, c.taken);
    EXPECT_EQ(selects, c.callbacks);
}

// Report rows start at y0 + 22 and are 18 high; list rows start at y0 + 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ListClick,
    ::testing::Values(
        ClickCase{"report_header", 3, 0, 100, kY0 + 5, 1, true, 0, 0},
        ClickCase{"report_row3", 3, 0, 100, kY0 + 22 + 3 * 18 + 5, 1, true, 3, 1},
        ClickCase{"report_row3_scrolled", 3, 10, 100, kY0 + 22 + 3 * 18 + 5, 1, true, 13, 1},
        ClickCase{"report_past_last_row", 3, 35, 100, kY0 + 22 + 8 * 18, 1, true, 0, 0},
        ClickCase{"report_button2", 3, 0, 100, kY0 + 50, 2, false, 0, 0},
        ClickCase{"report_outside", 3, 0, 10, kY0 + 50, 1, false, 0, 0},
        ClickCase{"compact_row4", 1, 0, 100, kY0 + 2 + 4 * 20 + 1, 1, true, 4, 1},
        ClickCase{"large_row4", 2, 1, 100, kY0 + 2 + 4 * 30 + 1, 1, true, 5, 1},
        // 920 pixels hold 11 icons of 78 per line; cells start 4 pixels in.
        ClickCase{"icon_line1_col2", 0, 0, kX0 + 4 + 2 * 78 + 10, kY0 + 4 + 66 + 10, 1, true, 13, 1},
        ClickCase{"icon_past_last_column", 0, 0, kX0 + 4 + 11 * 78 + 2, kY0 + 10, 1, true, 0, 0},
        ClickCase{"unknown_mode", 7, 0, 100, kY0 + 50, 1, true, 0, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& i) { return i.param.name; });

// Rows formatted on demand, counting what the list asked for.
struct CountingRows : TListRows {
    int n = 0;
    mutable int asked = 0;
    int count() const override { return n; }
    std::vector<std::string> row(int index) const override {
        ++asked;
        return {std::to_string(index)};
    }
};

TEST(ListRows, FromARowSource) {
    TListView l = app_list();
    CountingRows source;
    source.n = 86400;
    l.row_source = &source;
    EXPECT_EQ(l.row_count(), 86400);
    EXPECT_EQ(l.row_at(86399), (std::vector<std::string>{"86399"}));
    // An index outside 0..count - 1 gives an empty row.
    EXPECT_TRUE(l.row_at(86400).empty());
    EXPECT_TRUE(l.row_at(-1).empty());
    // The header's 20 pixels and 4 of frame leave 206, and 206 / 18 is 11 whole rows.
    EXPECT_EQ(l.page_rows(), 11);
    EXPECT_EQ(l.last_top(), 86400 - 11);
    l.top = 86400 - 11;
    EXPECT_TRUE(l.on_button_press(100, kY0 + 22 + 3 * 18 + 5, 1));
    // The fourth row on screen is top + 3 = 86389 + 3 = 86392.
    EXPECT_EQ(l.selected, 86400 - 8);
    EXPECT_EQ(l.page_rows(), 11);
    // Fewer rows than fit: the first row is the top.
    source.n = 4;
    // The count is asked for again after the source shrinks, and 4 - 11 is held at 0.
    EXPECT_EQ(l.last_top(), 0);
}

// One wheel notch moves three rows, and every move is clamped to 0..29, the last top being 40 -
// 11.
TEST(ListScroll, WheelAndScrollByStayInsideTheRows) {
    TListView l = app_list();
    set_rows(l, 40);  // 11 fit: tops 0..29
    EXPECT_FALSE(l.focused);
    EXPECT_TRUE(l.on_button_press(100, kY0 + 50, 5));  // wheel down, no focus needed
    EXPECT_EQ(l.top, 3);
    EXPECT_FALSE(l.focused);
    EXPECT_EQ(l.selected, 0);  // scrolling leaves the selection
    EXPECT_TRUE(l.on_button_press(100, kY0 + 50, 4));
    // The second notch up starts at 0 already; it is still taken but moves nothing.
    EXPECT_TRUE(l.on_button_press(100, kY0 + 50, 4));
    EXPECT_EQ(l.top, 0);
    // The moves add up on the same list: 0 + 10 = 10, 10 + 25 = 35 held at 29, then 28, then -72
    // held at 0.
    const std::pair<int, int> moves[] = {{10, 10}, {25, 29}, {-1, 28}, {-100, 0}, {29, 29}};
    for (auto [by, top] : moves) {
        l.scroll_by(by);
        EXPECT_EQ(l.top, top) << by;
    }
    EXPECT_FALSE(l.on_button_press(10, kY0 + 50, 5));  // outside
    l.enabled = false;
    EXPECT_FALSE(l.on_button_press(100, kY0 + 50, 4));
    EXPECT_EQ(l.top, 29);
}

// The callback reports clicks, not changes, so pressing the selected row again runs it a second
// time.
TEST(ListClick, SameRowAgainRunsCallback) {
    TListView l = app_list();
    int selects = 0;
    l.on_select = [&selects] { ++selects; };
    int y = kY0 + 22 + 2 * 18 + 3;
    EXPECT_TRUE(l.on_button_press(100, y, 1));
    EXPECT_TRUE(l.on_button_press(100, y, 1));
    EXPECT_EQ(l.selected, 2);
    EXPECT_EQ(selects, 2);
}

TEST(ListClick, DisabledOrInvisible) {
    TListView l = app_list();
    l.enabled = false;
    EXPECT_FALSE(l.on_button_press(100, kY0 + 50, 1));
    EXPECT_FALSE(l.focused);
    l.enabled = true;
    l.visible = false;
    EXPECT_FALSE(l.on_button_press(100, kY0 + 50, 1));
}

// The point is one pixel in from the left on the bottom line, inside the bounding box but outside
// the rounded corner. Only the rounded look turns it away.
TEST(ListClick, RoundedCorner) {
    TListView l = app_list();
    {
        mktest::LookGuard look(mktest::Look::Rounded);
        EXPECT_FALSE(l.on_button_press(kX0 + 1, kY0 + 229, 1));
    }
    // The first guard's block has ended, so the design switch is restored before this guard saves
    // it.
    mktest::LookGuard look(mktest::Look::RoundedOff);
    EXPECT_TRUE(l.on_button_press(kX0 + 1, kY0 + 229, 1));
}

struct KeepCase {
    int mode;
    int top;
    int selected;
    int top_after;
};

// A selection above the view becomes the top (8 to 5). One below it lands on the last full row: 30
// - 11 + 1 = 20 in report mode, 7 - 7 + 1 = 1 with large rows.
TEST(ListKeepVisible, Table) {
    const KeepCase cases[] = {
        {3, 0, 30, 20},  // 11 report rows: (230 - 20 - 4) / 18
        {3, 8, 5, 5},   {3, 0, 10, 0}, {3, 0, 11, 1}, {3, 4, 9, 4},
        {1, 0, 11, 1},   // 11 compact rows: 226 / 20
        {1, 0, 10, 0},
        {2, 0, 7, 1},    // 7 large rows: 226 / 30
        {0, 3, 30, 3},   // the icon grid does not scroll
    };
    // These lists hold only the six demo rows, so the result follows from top, selection and page
    // size, not from the row count.
    for (const KeepCase& c : cases) {
        TListView l = app_list();
        l.view_mode = c.mode;
        l.top = c.top;
        l.selected = c.selected;
        l.keep_selection_visible();
        EXPECT_EQ(l.top, c.top_after) << "mode " << c.mode << " top " << c.top << " sel " << c.selected;
    }
}

// With no row height there is no page size or row under the pointer to work out: top stays put,
// and a click is taken without changing the selection.
TEST(ListKeepVisible, ZeroRowHeightLeavesTop) {
    TListView l = app_list();
    l.row_h = 0;
    l.top = 2;
    l.selected = 30;
    l.keep_selection_visible();
    EXPECT_EQ(l.top, 2);
    EXPECT_TRUE(l.on_button_press(100, kY0 + 50, 1));
    EXPECT_EQ(l.selected, 30);
}

}  // namespace
