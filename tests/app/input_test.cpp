// Event routing: the fixed order of buttons, graph and list, the graph and
// list keys, and which events end the loop or ask for a redraw.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.hpp"
#include "app/input.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"
#include "tests/app/app_fixture.hpp"

namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        apptest::create_offscreen_widgets();
        g_refresh_button->on_click = [this] { ++clicks_[0]; };
        g_stop_button->on_click = [this] { ++clicks_[1]; };
        g_mock_button->on_click = [this] { ++clicks_[2]; };
        g_graph->series.clear();
        XGraph::Series s;
        s.values.assign(50, 1.0);
        g_graph->series.push_back(s);
        g_table->rows.assign(30, {"x"});
    }
    void TearDown() override { apptest::reset_app_state(); }

    static XEvent button_event(int type, int x, int y, unsigned button) {
        XEvent e{};
        e.type = type;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        return e;
    }

    int clicks_[3] = {0, 0, 0};
};

TEST_F(Input, KeysReachNothingWithoutFocus) {
    for (KeySym key : {XK_Return, XK_r, XK_Down, XK_plus}) EXPECT_FALSE(route_key(key, ""));
    EXPECT_EQ(clicks_[0] + clicks_[1] + clicks_[2], 0);
    EXPECT_EQ(g_table->selected, -1);
}

TEST_F(Input, ReturnClicksTheFirstFocusedButtonInOrder) {
    g_refresh_button->focused = true;
    g_mock_button->focused = true;
    EXPECT_TRUE(route_key(XK_Return, "\r"));
    EXPECT_TRUE(route_key(XK_space, " "));
    EXPECT_EQ(clicks_[0], 2);
    EXPECT_EQ(clicks_[2], 0);
}

TEST_F(Input, GraphKeysWinOverTheFocusedList) {
    g_graph->focused = true;
    g_table->focused = true;
    struct Case {
        KeySym key;
        double start_before, count_before;
        double start_after, count_after;
    };
    // r and Home go back to the live default view (count 0); zooming a
    // live view keeps its right edge on the newest item, any other zooms
    // about its middle; panning makes the view one of its own.
    const Case cases[] = {
        {XK_r, 5, 10, 0, 0},           {XK_R, 5, 10, 0, 0},        {XK_Home, 5, 10, 0, 0},
        {XK_plus, 0, 0, 10, 40},       {XK_equal, 0, 0, 10, 40},   {XK_minus, 10, 20, 7.5, 25},
        {XK_plus, 30, 20, 34, 16},     {XK_minus, 34, 16, 30, 20},    {XK_minus, 30, 16, 28, 20},
        {XK_Left, 5, 20, 3, 20},       {XK_Left, 1, 20, 0, 20},    {XK_Right, 5, 20, 7, 20},
        {XK_Right, 29, 20, 30, 20},    {XK_Right, 0, 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        g_graph->view_start = c.start_before;
        g_graph->view_count = c.count_before;
        EXPECT_TRUE(route_key(c.key, ""));
        EXPECT_DOUBLE_EQ(g_graph->view_start, c.start_after);
        EXPECT_DOUBLE_EQ(g_graph->view_count, c.count_after);
    }
    EXPECT_EQ(g_table->selected, -1);

    // Keys the graph does not know reach the list: the first move selects
    // the newest row in view.
    EXPECT_TRUE(route_key(XK_Down, ""));
    EXPECT_EQ(g_table->selected, 10);
    g_graph->enabled = false;
    g_graph->view_start = 4;
    EXPECT_FALSE(route_key(XK_r, ""));
    EXPECT_DOUBLE_EQ(g_graph->view_start, 4);
}

TEST_F(Input, ListKeysMoveTheSelectionAndKeepItVisible) {
    g_table->focused = true;
    int selects = 0;
    g_table->on_select = [&] { ++selects; };
    EXPECT_TRUE(route_key(XK_Up, ""));
    EXPECT_EQ(g_table->selected, 10);  // the newest row in view
    g_table->selected = 0;
    EXPECT_TRUE(route_key(XK_Up, ""));
    EXPECT_EQ(g_table->selected, 0);
    g_table->selected = 10;
    EXPECT_TRUE(route_key(XK_Down, ""));
    EXPECT_EQ(g_table->selected, 11);
    EXPECT_EQ(g_table->top, 1);  // 11 rows fit
    EXPECT_TRUE(route_key(XK_Right, ""));
    EXPECT_EQ(g_table->selected, 12);
    EXPECT_TRUE(route_key(XK_Left, ""));
    EXPECT_EQ(g_table->selected, 11);
    g_table->selected = 29;
    EXPECT_TRUE(route_key(XK_Down, ""));
    EXPECT_EQ(g_table->selected, 29);
    EXPECT_EQ(selects, 6);
    EXPECT_FALSE(route_key(XK_a, ""));
    EXPECT_EQ(selects, 6);
}

// Page Up/Down and Home/End move a selection by a page or to the ends, and
// without one only scroll; Escape lets the list follow the newest again.
TEST_F(Input, ListPagesAndEnds) {
    g_table->focused = true;
    struct Case {
        KeySym key;
        int selected_before, top_before;
        int selected_after, top_after;
    };
    const Case cases[] = {
        {XK_Page_Down, -1, 0, -1, 10},   {XK_Page_Down, -1, 15, -1, 19}, {XK_Page_Up, -1, 19, -1, 9},
        {XK_End, -1, 3, -1, 19},         {XK_Home, -1, 12, -1, 0},       {XK_Page_Down, 5, 0, 15, 5},
        {XK_Page_Up, 15, 5, 5, 5},       {XK_Page_Up, 3, 0, 0, 0},       {XK_End, 4, 0, 29, 19},
        {XK_Home, 25, 19, 0, 0},         {XK_Escape, 7, 2, -1, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " from " + std::to_string(c.selected_before));
        g_table->selected = c.selected_before;
        g_table->top = c.top_before;
        EXPECT_TRUE(route_key(c.key, ""));
        EXPECT_EQ(g_table->selected, c.selected_after);
        EXPECT_EQ(g_table->top, c.top_after);
    }
    g_table->selected = -1;
    EXPECT_FALSE(route_key(XK_Escape, ""));  // nothing to let go of
}

TEST_F(Input, IconGridMovesByALineOfCellsUpAndDown) {
    g_table->focused = true;
    g_table->view_mode = 0;
    g_table->selected = 3;
    EXPECT_TRUE(route_key(XK_Down, ""));
    EXPECT_EQ(g_table->selected, 14);  // 920 / 78 = 11 cells a line
    EXPECT_TRUE(route_key(XK_Right, ""));
    EXPECT_EQ(g_table->selected, 15);
    EXPECT_TRUE(route_key(XK_Up, ""));
    EXPECT_EQ(g_table->selected, 4);
    EXPECT_TRUE(route_key(XK_Up, ""));
    EXPECT_EQ(g_table->selected, 0);
}

TEST_F(Input, EmptyOrDisabledListTakesNoKeys) {
    g_table->focused = true;
    g_table->enabled = false;
    EXPECT_FALSE(route_key(XK_Down, ""));
    g_table->enabled = true;
    g_table->rows.clear();
    EXPECT_FALSE(route_key(XK_Down, ""));
}

TEST_F(Input, PressesGoToTheFirstWidgetThatTakesThem) {
    const Atom wm_delete = 77;
    XEvent press = button_event(ButtonPress, 60, 560, 1);
    EXPECT_EQ(dispatch_event(press, wm_delete), EventAction::redraw);
    EXPECT_TRUE(g_refresh_button->pressed);
    EXPECT_TRUE(g_refresh_button->focused);
    XEvent release = button_event(ButtonRelease, 61, 561, 1);
    EXPECT_EQ(dispatch_event(release, wm_delete), EventAction::redraw);
    EXPECT_EQ(clicks_[0], 1);

    XEvent graph_press = button_event(ButtonPress, 400, 150, 1);
    EXPECT_EQ(dispatch_event(graph_press, wm_delete), EventAction::redraw);
    EXPECT_TRUE(g_graph->focused);
    EXPECT_TRUE(g_graph->dragging);
    XEvent graph_release = button_event(ButtonRelease, 10, 10, 1);
    EXPECT_EQ(dispatch_event(graph_release, wm_delete), EventAction::redraw);
    EXPECT_FALSE(g_graph->dragging);
    EXPECT_EQ(dispatch_event(graph_release, wm_delete), EventAction::none);

    XEvent list_press = button_event(ButtonPress, 100, 400, 1);
    EXPECT_EQ(dispatch_event(list_press, wm_delete), EventAction::redraw);
    EXPECT_TRUE(g_table->focused);

    XEvent outside = button_event(ButtonPress, 5, 5, 1);
    EXPECT_EQ(dispatch_event(outside, wm_delete), EventAction::none);
}

TEST_F(Input, MotionRedrawsCloseOnlyOnTheDeleteProtocol) {
    const Atom wm_delete = 77;
    XEvent motion{};
    motion.type = MotionNotify;
    motion.xmotion.x = 300;
    motion.xmotion.y = 120;
    EXPECT_EQ(dispatch_event(motion, wm_delete), EventAction::redraw);
    EXPECT_TRUE(g_graph->hover);
    EXPECT_EQ(g_graph->hover_x, 300);

    XEvent message{};
    message.type = ClientMessage;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 78;
    EXPECT_EQ(dispatch_event(message, wm_delete), EventAction::none);
    message.xclient.data.l[0] = static_cast<long>(wm_delete);
    EXPECT_EQ(dispatch_event(message, wm_delete), EventAction::close);

    // A move (the size the widgets are laid out for) draws nothing; a new size
    // lays them out again and draws; another window's size changes nothing.
    XEvent configure{};
    configure.type = ConfigureNotify;
    configure.xconfigure.window = g_window;
    configure.xconfigure.width = 960;
    configure.xconfigure.height = 680;
    EXPECT_EQ(dispatch_event(configure, wm_delete), EventAction::none);
    configure.xconfigure.width = 1600;
    configure.xconfigure.height = 1000;
    EXPECT_EQ(dispatch_event(configure, wm_delete), EventAction::redraw);
    EXPECT_EQ(g_graph->x1, 1580);
    EXPECT_EQ(g_summary_label->x1, 1580);
    EXPECT_EQ(g_energy_label->y1, 974);
    int columns_end = g_table->x0 + 2;
    for (const auto& column : g_table->columns) columns_end += column.width;
    EXPECT_EQ(columns_end, g_table->x1 - 2);  // the last column reaches the frame
    configure.xconfigure.window = g_window + 1;
    configure.xconfigure.width = 640;
    EXPECT_EQ(dispatch_event(configure, wm_delete), EventAction::none);
    EXPECT_EQ(g_graph->x1, 1580);
}

}  // namespace

namespace {

// Input's widgets, with the focus as a person moves it: clicks and keys.
class Focus : public Input {
protected:
    static void click(int x, int y) {
        XEvent e{};
        e.type = ButtonPress;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = 1;
        dispatch_event(e, 0);
        e.type = ButtonRelease;
        dispatch_event(e, 0);
    }
    // Which widgets show the focus, in Tab order.
    static std::vector<bool> focus() {
        return {g_refresh_button->focused, g_stop_button->focused, g_mock_button->focused,
                g_graph->focused, g_table->focused};
    }
};

TEST_F(Focus, AClickTakesTheFocusFromEveryOtherWidget) {
    g_graph->view_count = 20;
    click(500, 150);  // the graph
    EXPECT_EQ(focus(), (std::vector<bool>{false, false, false, true, false}));
    click(500, 400);  // the list's fifth row
    EXPECT_EQ(focus(), (std::vector<bool>{false, false, false, false, true}));
    ASSERT_EQ(g_table->selected, 4);
    // Right moves the list's selection and leaves the graph's view alone.
    EXPECT_EQ(key_action(XK_Right, "", 0), EventAction::redraw);
    EXPECT_EQ(g_table->selected, 5);
    EXPECT_DOUBLE_EQ(g_graph->view_start, 0);

    // Two buttons clicked one after the other: Return fires the second only.
    click(60, 560);    // Refresh
    click(200, 560);   // Stop
    EXPECT_EQ(focus(), (std::vector<bool>{false, true, false, false, false}));
    clicks_[0] = clicks_[1] = 0;
    EXPECT_EQ(key_action(XK_Return, "\r", 0), EventAction::redraw);
    EXPECT_EQ(clicks_[0], 0);
    EXPECT_EQ(clicks_[1], 1);
}

TEST_F(Focus, TabAndShiftTabWalkTheButtonsTheGraphAndTheList) {
    const std::vector<bool> at[] = {
        {true, false, false, false, false}, {false, true, false, false, false},
        {false, false, true, false, false}, {false, false, false, true, false},
        {false, false, false, false, true},
    };
    for (int step = 0; step < 7; ++step) {
        EXPECT_EQ(key_action(XK_Tab, "\t", 0), EventAction::redraw);
        EXPECT_EQ(focus(), at[step % 5]) << "Tab " << step + 1;
    }
    // Now at Stop; Shift+Tab goes back, as ISO_Left_Tab or as Tab with Shift.
    EXPECT_EQ(key_action(XK_ISO_Left_Tab, "", ShiftMask), EventAction::redraw);
    EXPECT_EQ(focus(), at[0]);
    EXPECT_EQ(key_action(XK_Tab, "\t", ShiftMask), EventAction::redraw);
    EXPECT_EQ(focus(), at[4]);
    // A disabled widget is passed over.
    g_graph->enabled = false;
    key_action(XK_ISO_Left_Tab, "", ShiftMask);
    EXPECT_EQ(focus(), at[2]);
    // The focused graph takes its keys; the focused list its own.
    g_graph->enabled = true;
    key_action(XK_Tab, "\t", 0);
    EXPECT_EQ(focus(), at[3]);
    EXPECT_EQ(key_action(XK_plus, "+", 0), EventAction::redraw);
    EXPECT_DOUBLE_EQ(g_graph->view_count, 40);
}

TEST_F(Focus, F5RefreshesAndCtrlQClosesWhateverHasTheFocus) {
    g_table->focused = true;
    EXPECT_EQ(key_action(XK_F5, "", 0), EventAction::redraw);
    EXPECT_EQ(clicks_[0], 1);
    EXPECT_EQ(key_action(XK_q, "\x11", ControlMask), EventAction::close);
    EXPECT_EQ(key_action(XK_Q, "\x11", ControlMask | ShiftMask), EventAction::close);
    // q alone is no key of the window's.
    EXPECT_EQ(key_action(XK_q, "q", 0), EventAction::none);
    EXPECT_EQ(clicks_[1] + clicks_[2], 0);
}

}  // namespace
