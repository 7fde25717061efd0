// voltrace: start-up, then the event loop until the window is closed.
#include <cstdio>

#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/frame.hpp"
#include "app/power/spawn.hpp"
#include "app/sampling.hpp"
#include "app/window_setup.hpp"
#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/service.hpp"

int main(int argc, char** argv) {
    XInitThreads();
    int parsed = mk_options_parse(argc, argv, "voltrace", VOLTRACE_VERSION,
                                  "app options: none (GUI app; common options above)", {},
                                  {"max_temp_millic", "battery_percent"}, g_opts);
    if (parsed == 1) return 0;
    if (parsed == 2) return 2;
    g_theme = g_opts.theme;

    MKXPrepareFonts();  // beside opening the display and making the window
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "voltrace: cannot open display\n");
        return 1;
    }
    create_main_window();
    // The service thread may end the process while a child (nvidia-smi) runs.
    mk_set_exit_hook(kill_running_children);
    if (!g_opts.logging.empty() || !g_opts.screenshot.empty())
        mk_start_common(g_display, g_window, retained_window_copy);
    SStyle_Manager styles;
    Atom wm_delete = show_main_window(styles);
    xf::retained_scene().wait_for_expose = true;
    do_track();

    run_event_loop(wm_delete);
    release_power_sources();  // a running child is ended, NVML shut down
    XCloseDisplay(g_display);
    g_display = nullptr;
    g_styles = nullptr;
    mk_close_logger();
    return mk_exit_status(0);
}
