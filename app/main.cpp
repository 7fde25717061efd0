// voltrace: start-up and the event loop.
#include <cstdio>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/input.hpp"
#include "app/sampling.hpp"
#include "app/window_setup.hpp"
#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

constexpr int kIdleWaitMs = 1000;  // milliseconds without input before a sample

// Runs until the window is asked to close.
void event_loop(Atom wm_delete) {
    for (;;) {
        while (XPending(g_display)) {
            XEvent event;
            XNextEvent(g_display, &event);
            EventAction action = dispatch_event(event, wm_delete);
            if (action == EventAction::close) return;
            if (action == EventAction::redraw) draw_all();
        }
        if (MKXWaitForInput(g_display, kIdleWaitMs) == 0) tick();
    }
}

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    int parsed = mk_options_parse(argc, argv, "voltrace", "1.0.0",
                                  "app options: none (GUI app; common options above)", {},
                                  {"max_temp_millic", "battery_percent"}, g_opts);
    if (parsed == 1) return 0;
    if (parsed == 2) return 2;
    g_theme = g_opts.theme;

    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "voltrace: cannot open display\n");
        return 1;
    }
    create_main_window();
    if (!g_opts.logging.empty() || !g_opts.screenshot.empty()) mk_start_common(g_display, g_window);
    Atom wm_delete = prepare_main_window();
    XMapWindow(g_display, g_window);
    int screen = MKXDefaultScreen(g_display);
    g_gc = MKXDefaultGC(g_display, screen);

    SStyle_Manager styles;
    styles.display = g_display;
    styles.window = g_window;
    styles.screen = screen;
    styles.gc = g_gc;
    styles.current = 0;
    g_styles = &styles;
    register_styles(styles, g_theme);
    create_widgets();
    do_track();

    event_loop(wm_delete);
    XCloseDisplay(g_display);
    g_display = nullptr;
    g_styles = nullptr;
    return 0;
}
