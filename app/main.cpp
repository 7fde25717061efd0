// voltrace: start-up, then the event loop until the window is closed or a
// signal ends the run.
#include <cstdio>

#include "app/app_options.hpp"
#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/frame.hpp"
#include "app/power/spawn.hpp"
#include "app/sampler_thread.hpp"
#include "app/window_setup.hpp"
#include "mosskit/draw/style.hpp"
#include "mosskit/runtime/service.hpp"

namespace {

// How long the end waits for sampling to let go of its sources (NVML shut
// down, children ended) once the window is closed, seconds.
constexpr double kCloseWaitSeconds = 0.5;

// Ends the event loop's wait; safe in a signal handler.
void wake_window() { MKXWakeUp(g_display); }

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    const std::vector<std::string> columns = app_log_columns();
    int parsed = mk_options_parse(argc, argv, "voltrace", VOLTRACE_VERSION, kAppHelp, app_option_forms(), columns,
                                  g_opts);
    if (parsed == 1) return 0;
    if (parsed == 2) return 2;
    AppOptions app;
    std::string error;
    if (!parse_app_options(g_opts.rest, app, error)) {
        std::fprintf(stderr, "error: %s\n%s", error.c_str(), mk_options_usage("voltrace", kAppHelp, columns).c_str());
        return 2;
    }
    g_theme = g_opts.theme;

    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "voltrace: cannot open display\n");
        return 1;
    }
    create_main_window();
    // The service thread may end the process while a child (nvidia-smi) runs.
    mk_set_exit_hook(kill_running_children);
    mk_install_stop_signals(wake_window);
    SamplerConfig config;
    config.period_s = app.period_s;
    SamplerThread sampler(config, wake_window);
    mk_set_log_values([&sampler] { return gpu_log_values(sampler.status()); });
    if (!g_opts.logging.empty() || !g_opts.screenshot.empty())
        mk_start_common(g_display, g_window, retained_window_copy);
    SStyle_Manager styles;
    Atom wm_delete = show_main_window(styles);
    xf::retained_scene().wait_for_expose = true;
    g_ask_sampler = [&sampler](Request r) { sampler.request(r); };
    sampler.request(Request::refresh);

    LoopEnd end = run_event_loop(wm_delete, sampler);
    g_ask_sampler = nullptr;
    XCloseDisplay(g_display);
    g_display = nullptr;
    g_styles = nullptr;
    if (end == LoopEnd::closed) sampler.stop(kCloseWaitSeconds);  // the window is gone meanwhile
    mk_set_log_values(nullptr);
    mk_close_logger();
    kill_running_children();  // of a reading abandoned and still running
    return mk_exit_status(0);
}
