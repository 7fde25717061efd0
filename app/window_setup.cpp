/*
 * Sets up the main window in two steps that have to run in order: one creates g_window from the
 * options and the screen's size, the other gives it its protocols, icon and graphics context, maps
 * it, registers the styles and fills it with widgets. Both steps work out the geometry from the
 * same inputs, so the layout matches the window created. The widgets are kept in globals; a later
 * layout pass moves those same widgets and reports whether any rectangle changed. Colours come
 * from the active theme, and without one the widgets keep their own.
 */
#include "app/window_setup.hpp"

#include <algorithm>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/icon_art.hpp"
#include "app/layout.hpp"
#include "app/views.hpp"
#include "app/window_title.hpp"
#include "mosskit/draw/style.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace {

constexpr int kDefaultWidth = 960;   // pixels
constexpr int kDefaultHeight = 680;  // pixels
constexpr int kWindowInset = 20;     // pixels from the screen's corner
constexpr int kBorder = 1;           // pixels
constexpr int kMinLastColumn = 120;  // pixels: the BAR column never gets narrower
// Only these kinds of event are selected for the window: exposure for redrawing, structure changes
// for resizing and mapping, and key, button and pointer input.
constexpr long kInputMask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask;

// Needs g_window, g_gc and g_styles already set, since the widget is given their values here and
// not when it draws.
GtkLabel* make_label(const WidgetRect& r, const char* text) {
    int screen = MKXDefaultScreen(g_display);
    auto* label = new GtkLabel(g_display, screen, g_window, g_gc, g_styles, r.x, r.y, r.width, r.height);
    if (mk_theme_active_ref()) label->selection_rgb = mk_srgb(mk_theme_active_ref()->surface);
    set_label_text(label, text);
    return label;
}

// A button that asks sampling for something; its effect shows when the answer comes.
GtkButton* make_button(const WidgetRect& r, const char* text, Request request) {
    int screen = MKXDefaultScreen(g_display);
    auto* button = new GtkButton(g_display, screen, g_window, g_gc, g_styles, r.x, r.y, r.width, r.height);
    button->text = text;
    // The request is captured by value because the parameter is gone by the time of a click.
    button->on_click = [request] { ask_sampler(request); };
    return button;
}

// A reading's time on the graph's axis: seconds since sampling began.
double tick_seconds(std::int64_t tick) { return g_view.history.seconds(tick); }

XGraph* make_graph(const WidgetRect& r) {
    int screen = MKXDefaultScreen(g_display);
    auto* graph = new XGraph(g_display, screen, g_window, g_gc, g_styles, r.x, r.y, r.width, r.height);
    // The graph gets its look and view here but no lines; those come from the model when the views
    // are refreshed.
    set_up_graph(*graph, mk_theme_active_ref());
    return graph;
}

TListView* make_table(const WidgetRect& r) {
    int screen = MKXDefaultScreen(g_display);
    auto* table = new TListView(g_display, screen, g_window, g_gc, g_styles, r.x, r.y, r.width, r.height);
    set_up_table(*table, mk_theme_active_ref());
    return table;
}

// The nine widgets at their places, in drawing order.
void create_widgets(const WindowLayout& l) {
    g_title_label = make_label(l.title, "voltrace -- GPU power draw graph (watts over time)");
    g_status_label = make_label(l.status, "starting live sampling...");
    g_graph = make_graph(l.graph);
    g_table = make_table(l.table);
    g_refresh_button = make_button(l.refresh, "Refresh", Request::refresh);
    g_stop_button = make_button(l.stop, "Stop", Request::stop);
    g_mock_button = make_button(l.mock, "Show example data", Request::example);
    g_summary_label = make_label(l.summary, "");
    g_energy_label = make_label(l.energy, "");
}

// Moves a widget to r; true when that changed its rectangle.
template <class Widget>
bool place(Widget* w, const WidgetRect& r) {
    // A widget stores its edges, not its size, so the comparison uses right() and bottom(). A null
    // widget counts as not moved, which lets a layout pass run before the widgets exist.
    if (!w || (w->x0 == r.x && w->y0 == r.y && w->x1 == r.right() && w->y1 == r.bottom())) return false;
    w->x0 = r.x;
    w->y0 = r.y;
    w->x1 = r.right();
    w->y1 = r.bottom();
    return true;
}

}  // namespace

void set_up_graph(XGraph& graph, const MkTheme* theme) {
    if (theme) {
        graph.background_rgb = mk_srgb(theme->background);
        graph.grid_rgb = mk_srgb(theme->border);
        graph.axis_rgb = mk_srgb(theme->muted);
    }
    graph.series.clear();
    // A start and count of zero mean no zoom or pan is chosen, so the graph shows its default
    // count of the newest readings.
    graph.view_start = 0;
    graph.view_count = 0;
    graph.default_count = kDefaultGraphItems;
    // A plain function that reads g_view, so the axis follows the application's history whichever
    // graph is set up here.
    graph.item_seconds = tick_seconds;
    graph.value_unit = "W";
    graph.auto_range = true;
}

void set_up_table(TListView& table, const MkTheme* theme) {
    if (theme) {
        table.fill_rgb = mk_srgb(theme->surface);
        table.selection_rgb = mk_srgb(mk_theme_selection(*theme));
        table.grid_rgb = mk_srgb(theme->border);
        table.disabled_rgb = mk_srgb(theme->foreground);
    }
    table.columns.clear();
    table.add_column("SAMPLE", 90, true);  // numbers right-aligned
    table.add_column("TIME (s)", 100, true);
    table.add_column("WATTS", 110, true);
    // The 600 is only a starting width: the fit below replaces it at once, and has to come after
    // all four columns are added because it works on the last one.
    table.add_column("BAR", 600);
    fit_last_column(table);
    table.selected = -1;  // the list follows the newest reading until a row is chosen
}

// The last column gets what the others leave. With the columns 90, 100 and 110 wide, a list 900
// pixels wide gives it 900 - 4 - 300 = 596; below 424 pixels it stays at 120 and reaches past the
// right edge. Without columns nothing happens.
void fit_last_column(TListView& table) {
    if (table.columns.empty()) return;
    int before = 0;
    for (std::size_t c = 0; c + 1 < table.columns.size(); ++c) before += table.columns[c].width;
    // The frame's two pixels on each side stay clear.
    table.columns.back().width = std::max(kMinLastColumn, table.x1 - table.x0 - 4 - before);
}

bool lay_out_widgets(int width, int height) {
    const WindowLayout l = window_layout(width, height);
    bool moved = false;
    // The |= evaluates its right side each time, so every widget is placed even after an earlier
    // one has moved; a short-circuiting || would stop at the first.
    moved |= place(g_title_label, l.title);
    moved |= place(g_status_label, l.status);
    moved |= place(g_graph, l.graph);
    moved |= place(g_table, l.table);
    moved |= place(g_refresh_button, l.refresh);
    moved |= place(g_stop_button, l.stop);
    moved |= place(g_mock_button, l.mock);
    moved |= place(g_summary_label, l.summary);
    moved |= place(g_energy_label, l.energy);
    if (g_table) {
        // Both calls depend on the list's new rectangle, so they follow its placement: the column
        // width comes from x0 and x1, and a changed height can leave the selected row out of view.
        fit_last_column(*g_table);
        g_table->keep_selection_visible();
    }
    return moved;
}

namespace {

// One side of the window: the size asked for (0: the default, made smaller
// to fit the screen), at least the minimum; the place 20 pixels in, moved
// back as far as needed to keep the window (border included) on the screen.
void place_side(int asked, int fallback, int minimum, int screen, int& at, int& size) {
    // Only the default is cut to the screen; a size asked for is kept even when it is larger. The
    // minimum is applied last and wins over the screen as well.
    size = asked ? asked : std::min(fallback, screen - 2 * kBorder);
    size = std::max(size, minimum);
    // On a screen 690 pixels high, a window of 680 leaves 690 - 680 - 2 = 8, so it is placed at 8
    // instead of 20. A window larger than the screen starts at 0, keeping its top left corner in
    // view.
    at = std::max(0, std::min(kWindowInset, screen - size - 2 * kBorder));
}

}  // namespace

WindowGeometry main_window_geometry(const MkOptions& opts, int display_width, int display_height) {
    // Full screen ignores the width and height options and the layout's minimum.
    if (opts.fullscreen) return WindowGeometry{0, 0, display_width - 2, display_height - 2};
    WindowGeometry g;
    place_side(opts.width, kDefaultWidth, kMinWindowWidth, display_width, g.x, g.width);
    place_side(opts.height, kDefaultHeight, kMinWindowHeight, display_height, g.y, g.height);
    return g;
}

unsigned long window_background(Display* display, int screen, const MkTheme* theme) {
    if (theme) {
        XColor c{};
        // X colours have 16 bits a channel: 257 stretches 0..255 over the full range, as 255 * 257
        // = 65535.
        c.red = static_cast<unsigned short>(theme->background.r * 257);
        c.green = static_cast<unsigned short>(theme->background.g * 257);
        c.blue = static_cast<unsigned short>(theme->background.b * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        // XAllocColor returns zero on failure, and then the white below is used; on success it has
        // filled in the pixel.
        if (XAllocColor(display, MKXDefaultColormap(display, screen), &c)) return c.pixel;
    }
    return MKXWhitePixel(display, screen);
}

// Has to run before show_main_window, which works on g_window. The active theme must be set by
// then too, as the background is taken from it here.
void create_main_window() {
    int screen = MKXDefaultScreen(g_display);
    WindowGeometry g = main_window_geometry(g_opts, MKXDisplayWidth(g_display, screen),
                                            MKXDisplayHeight(g_display, screen));
    g_window = XCreateSimpleWindow(g_display, MKXRootWindow(g_display, screen), g.x, g.y,
                                   static_cast<unsigned>(g.width), static_cast<unsigned>(g.height), kBorder,
                                   MKXBlackPixel(g_display, screen),
                                   window_background(g_display, screen, mk_theme_active_ref()));
    window_shape().known = false;  // a new window is asked about afresh
}

void register_styles(SStyle_Manager& styles, const MkTheme* theme, const char* font) {
    Srgb bg = theme ? mk_srgb(theme->surface) : Srgb{225, 225, 225};
    Srgb alt = theme ? mk_srgb(theme->border) : Srgb{120, 120, 120};
    Srgb line = theme ? mk_srgb(theme->foreground) : Srgb{60, 60, 60};
    Srgb text = theme ? mk_srgb(theme->foreground) : Srgb{20, 20, 20};
    styles.add_style_ex("default", bg, alt, line, text, 6, 1, font);
    styles.add_style_ex("dark", Srgb{45, 45, 48}, Srgb{20, 20, 22}, Srgb{200, 200, 200},
                        Srgb{240, 240, 240}, 6, 1, font);
    // The current style is an index, so "default" is looked up by name and may stand anywhere in
    // the list. The first match is taken; BenchApp therefore clears the list before registering
    // another font.
    for (std::size_t i = 0; i < styles.styles.size(); ++i) {
        if (styles.styles[i].name == "default") {
            styles.current = static_cast<int>(i);
            break;
        }
    }
}

Atom show_main_window(SStyle_Manager& styles) {
    int screen = MKXDefaultScreen(g_display);
    const WindowGeometry g = main_window_geometry(g_opts, MKXDisplayWidth(g_display, screen),
                                                  MKXDisplayHeight(g_display, screen));
    XStoreName(g_display, g_window, kWindowTitle);
    MKXSetMinimumSize(g_display, g_window, kMinWindowWidth, kMinWindowHeight);
    MKXSetWindowClass(g_display, g_window, "voltrace");
    // Events are selected before the window is mapped; otherwise the first Expose could be sent
    // before anyone listens for it.
    XSelectInput(g_display, g_window, kInputMask);
    // With this protocol the window manager sends a client message when the user closes the
    // window, instead of cutting the connection. The caller needs the atom to recognise that
    // message.
    Atom wm_delete = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(g_display, g_window, &wm_delete, 1);
    // Every frame is drawn through the interface: a flush shows what it drew.
    MKXPresentDrawnOnly(g_display, g_window);
    std::span<const unsigned long> icon = prepared_window_icon();
    MKXSetWindowIcon(g_display, g_window, icon.data(), static_cast<int>(icon.size()));
    XMapWindow(g_display, g_window);
    g_gc = MKXDefaultGC(g_display, screen);

    styles.display = g_display;
    styles.window = g_window;
    styles.screen = screen;
    styles.gc = g_gc;
    styles.current = 0;
    // Only the address is kept, so the caller's manager has to outlive the widgets' use of it. It
    // is set before create_widgets because each widget is constructed with g_styles and g_gc.
    g_styles = &styles;
    register_styles(styles, mk_theme_active_ref());
    create_widgets(window_layout(g.width, g.height));
    return wm_delete;
}
