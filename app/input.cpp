#include "app/input.hpp"

#include <algorithm>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/window_setup.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace {

// The buttons in routing order.
GtkButton* button_at(int i) {
    GtkButton* const order[] = {g_refresh_button, g_stop_button, g_mock_button};
    return order[i];
}
constexpr int kButtonCount = 3;

bool graph_key(KeySym key, Marks& marks) {
    if (!g_graph || !g_graph->focused || !g_graph->enabled) return false;
    marks.mark(Mark::graph);
    g_graph->follow();
    double first = static_cast<double>(g_graph->item_first());
    double last_start = std::max(static_cast<double>(g_graph->item_end()) - g_graph->visible_count(), first);
    // A live view zooms about its right edge, so it stays on the newest reading.
    double anchor = g_graph->is_live() ? 1.0 : 0.5;
    switch (key) {
        case XK_r:
        case XK_R:
        case XK_Home:
            g_graph->reset_view();
            g_graph->fire_view_change();
            return true;
        case XK_plus:
        case XK_equal:
            g_graph->zoom_at(0.8, anchor);
            return true;
        case XK_minus:
            g_graph->zoom_at(1.25, anchor);
            return true;
        case XK_Left:
        case XK_Right: {
            double v = g_graph->visible_count();
            g_graph->view_count = v;  // a view moved by hand is no longer the default one
            double step = key == XK_Left ? -0.1 * v : 0.1 * v;
            g_graph->view_start = std::clamp(g_graph->view_start + step, first, last_start);
            g_graph->fire_view_change();
            return true;
        }
        default:
            return false;
    }
}

// The list's row to select when a key moves the selection and none is
// selected: the newest row in view.
int last_row_in_view(const TListView& list) {
    return std::min(list.top + std::max(list.page_rows(), 1), list.row_count()) - 1;
}

bool list_key(KeySym key, Marks& marks) {
    if (!g_table || !g_table->focused || !g_table->enabled || g_table->row_count() == 0) return false;
    marks.mark(Mark::table);
    TListView& list = *g_table;
    bool vertical = key == XK_Up || key == XK_Down;
    // In the icon grid Up and Down move by one line of cells.
    int step = (vertical && list.view_mode == 0) ? list.icons_per_line() : 1;
    int page = std::max(list.page_rows() - 1, 1);
    int last = list.row_count() - 1;
    bool selection = list.selected >= 0;
    switch (key) {
        case XK_Left:
        case XK_Up:
            list.selected = selection ? std::max(list.selected - step, 0) : last_row_in_view(list);
            break;
        case XK_Right:
        case XK_Down:
            list.selected = selection ? std::min(list.selected + step, last) : last_row_in_view(list);
            break;
        // Without a selection these only scroll; the newest rows in view
        // follow the readings again.
        case XK_Page_Up:
        case XK_Page_Down:
            if (!selection) {
                list.scroll_by(key == XK_Page_Up ? -page : page);
                return true;
            }
            list.selected = std::clamp(list.selected + (key == XK_Page_Up ? -page : page), 0, last);
            break;
        case XK_Home:
        case XK_End:
            if (!selection) {
                list.top = key == XK_Home ? 0 : list.last_top();
                return true;
            }
            list.selected = key == XK_Home ? 0 : last;
            break;
        case XK_Escape:
            // Back to following the newest readings.
            if (!selection) return false;
            list.selected = -1;
            list.top = list.last_top();
            return true;
        default:
            return false;
    }
    list.keep_selection_visible();
    if (list.on_select) list.on_select();
    return true;
}

// The focus flags of the widgets that take the keyboard, in Tab order:
// the buttons, the graph, the list. Null for a widget that does not exist.
constexpr int kFocusCount = kButtonCount + 2;
bool* focus_flag(int i) {
    if (i < kButtonCount) return button_at(i) ? &button_at(i)->focused : nullptr;
    if (i == kButtonCount) return g_graph ? &g_graph->focused : nullptr;
    return g_table ? &g_table->focused : nullptr;
}

// Whether widget i can be given the focus by Tab.
bool focusable(int i) {
    if (i < kButtonCount) return button_at(i) && button_at(i)->visible && button_at(i)->enabled;
    if (i == kButtonCount) return g_graph && g_graph->visible && g_graph->enabled;
    return g_table && g_table->visible && g_table->enabled;
}

// Widget i alone has the focus (none for -1).
void focus_only(int index) {
    for (int i = 0; i < kFocusCount; ++i)
        if (bool* flag = focus_flag(i)) *flag = i == index;
}

int focused_index() {
    for (int i = 0; i < kFocusCount; ++i)
        if (bool* flag = focus_flag(i); flag && *flag) return i;
    return -1;
}

// Tab moves the focus to the next widget that can take it, Shift+Tab to the
// one before; from none, to the first or the last.
void move_focus(bool backwards) {
    int from = focused_index();
    int step = backwards ? kFocusCount - 1 : 1;
    int at = from < 0 ? (backwards ? 0 : kFocusCount - 1) : from;
    for (int tries = 0; tries < kFocusCount; ++tries) {
        at = (at + step) % kFocusCount;
        if (focusable(at)) {
            focus_only(at);
            return;
        }
    }
}

// A press the widget i took gives it the focus and takes it from the others.
bool took_press(int i) {
    focus_only(i);
    return true;
}

constexpr Mark kButtonMarks[kButtonCount] = {Mark::refresh, Mark::stop, Mark::mock};

bool route_button_press(int x, int y, unsigned button, Marks& marks) {
    for (int i = 0; i < kButtonCount; ++i)
        if (button_at(i) && button_at(i)->on_button_press(x, y, button)) return took_press(i);
    if (g_graph) {
        bool was = g_graph->focused;
        if (g_graph->on_button_press(x, y, button)) {
            marks.mark(Mark::graph);  // a zoom, or the start of a drag
            return took_press(kButtonCount);
        }
        // A press the graph did not use (button 3) still focuses it.
        if (g_graph->focused && !was) {
            focus_only(kButtonCount);
            return true;
        }
    }
    if (!g_table || !g_table->on_button_press(x, y, button)) return false;
    marks.mark(Mark::table);  // a row chosen, or the wheel scrolled
    return took_press(kButtonCount + 1);
}

bool route_button_release(int x, int y, unsigned button, Marks& marks) {
    for (int i = 0; i < kButtonCount; ++i)
        if (button_at(i) && button_at(i)->on_button_release(x, y, button)) {
            marks.mark(kButtonMarks[i]);
            return true;
        }
    if (button != 1 || !g_graph || !g_graph->on_button_release(button)) return false;
    marks.mark(Mark::graph);
    return true;
}

// Whether the graph shows its crosshair for the pointer at (x, y), in the
// plot of its last frame.
bool crosshair_at(const XGraph& graph, bool hover, int x, int y) {
    const XRectangle plot = graph.plot_box();
    return hover && x >= plot.x && x <= plot.x + plot.width && y >= plot.y && y <= plot.y + plot.height;
}

void pointer_motion(const XMotionEvent& event, Marks& marks) {
    if (!g_graph) return;
    const bool shown = crosshair_at(*g_graph, g_graph->hover, g_graph->hover_x, g_graph->hover_y);
    g_graph->on_motion(event.x, event.y);
    if (shown || g_graph->dragging || crosshair_at(*g_graph, g_graph->hover, g_graph->hover_x, g_graph->hover_y))
        marks.mark(Mark::graph);
}

EventAction key_press(XKeyEvent& event, Marks& marks);

// What input changes of the widgets' looks besides their contents: the
// focus, and a button held down.
struct InputLooks {
    bool focused[kFocusCount] = {};
    bool pressed[kButtonCount] = {};
};

InputLooks input_looks() {
    InputLooks looks;
    for (int i = 0; i < kFocusCount; ++i)
        if (bool* flag = focus_flag(i)) looks.focused[i] = *flag;
    for (int i = 0; i < kButtonCount; ++i)
        if (button_at(i)) looks.pressed[i] = button_at(i)->pressed;
    return looks;
}

void mark_changed_looks(const InputLooks& before, Marks& marks) {
    constexpr Mark kFocusMarks[kFocusCount] = {Mark::refresh, Mark::stop, Mark::mock, Mark::graph, Mark::table};
    const InputLooks after = input_looks();
    for (int i = 0; i < kFocusCount; ++i)
        if (before.focused[i] != after.focused[i]) marks.mark(kFocusMarks[i]);
    for (int i = 0; i < kButtonCount; ++i)
        if (before.pressed[i] != after.pressed[i]) marks.mark(kButtonMarks[i]);
}

bool route_key(KeySym key, const char* text, unsigned state, Marks& marks);

EventAction key_action(KeySym key, const char* text, unsigned state, Marks& marks) {
    // Ctrl+Q closes the window as its close button does.
    if ((key == XK_q || key == XK_Q) && (state & ControlMask)) return EventAction::close;
    return route_key(key, text, state, marks) ? EventAction::redraw : EventAction::none;
}

EventAction key_press(XKeyEvent& event, Marks& marks) {
    char text[32] = "";
    KeySym key = 0;
    int len = XLookupString(&event, text, sizeof text - 1, &key, nullptr);
    text[std::clamp(len, 0, static_cast<int>(sizeof text) - 1)] = '\0';
    return key_action(key, text, event.state, marks);
}

bool route_key(KeySym key, const char* text, unsigned state, Marks& marks) {
    // g goes to the next GPU whatever has the focus, F5 refreshes; the
    // views change when sampling answers.
    if (key == XK_g) {
        if (g_view.gpus.size() >= 2) ask_sampler(Request::next_gpu);
        return false;
    }
    if (key == XK_F5) {
        if (g_refresh_button && g_refresh_button->enabled) g_refresh_button->click();
        return true;
    }
    if (key == XK_Tab || key == XK_ISO_Left_Tab) {
        move_focus(key == XK_ISO_Left_Tab || (state & ShiftMask));
        return true;
    }
    for (int i = 0; i < kButtonCount; ++i)
        if (button_at(i) && button_at(i)->on_key(key, text)) return true;
    return graph_key(key, marks) || list_key(key, marks);
}

EventAction route_event(XEvent& event, Atom wm_delete, Marks& marks) {
    switch (event.type) {
        case KeyPress:
            return key_press(event.xkey, marks);
        case ButtonPress:
            return route_button_press(event.xbutton.x, event.xbutton.y, event.xbutton.button, marks)
                       ? EventAction::redraw
                       : EventAction::none;
        case ButtonRelease:
            return route_button_release(event.xbutton.x, event.xbutton.y, event.xbutton.button, marks)
                       ? EventAction::redraw
                       : EventAction::none;
        case MotionNotify:
            pointer_motion(event.xmotion, marks);
            return EventAction::redraw;  // the crosshair follows the pointer
        case Expose:
            on_expose(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
            return EventAction::none;
        case ConfigureNotify:
            window_shape().known = false;  // the next frame asks the server again
            // A new size lays the widgets out afresh; a move changes nothing drawn.
            if (event.xconfigure.window != g_window) return EventAction::none;
            if (!lay_out_widgets(event.xconfigure.width, event.xconfigure.height)) return EventAction::none;
            // What the old places showed goes: a window that keeps its pixels
            // over a resize (Windows) would show it where no widget is now.
            if (g_display)
                XClearArea(g_display, g_window, 0, 0, static_cast<unsigned>(event.xconfigure.width),
                           static_cast<unsigned>(event.xconfigure.height), False);
            marks.whole = true;
            return EventAction::redraw;
        case MapNotify:
        case UnmapNotify:
        case ReparentNotify:
        case DestroyNotify:
            window_shape().known = false;  // the next frame asks the server again
            return EventAction::none;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == wm_delete) return EventAction::close;
            return EventAction::none;
        default:
            return EventAction::none;
    }
}

}  // namespace

EventAction key_action(KeySym key, const char* text, unsigned state) {
    Marks marks;
    return key_action(key, text, state, marks);
}

bool route_key(KeySym key, const char* text, unsigned state) {
    Marks marks;
    return route_key(key, text, state, marks);
}

EventAction dispatch_event(XEvent& event, Atom wm_delete, Marks& marks) {
    const InputLooks before = input_looks();
    const EventAction action = route_event(event, wm_delete, marks);
    mark_changed_looks(before, marks);
    return action;
}

EventAction dispatch_event(XEvent& event, Atom wm_delete) {
    Marks marks;
    return dispatch_event(event, wm_delete, marks);
}
