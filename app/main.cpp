// voltrace: start-up, then the event loop until the window is closed or a
// signal ends the run; with --headless, sampling without any display.
#include <cstdio>

#include "app/app_options.hpp"
#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/frame.hpp"
#include "app/headless.hpp"
#include "app/headless_wait.hpp"
#include "app/metrics/metrics_server.hpp"
#include "app/metrics_feed.hpp"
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

// The parts of a run that main sets up before the display: the options and
// the metrics endpoint with what it serves.
struct Run {
    AppOptions app;
    MetricsFeed feed;
    MetricsServer metrics;
};

// From here a signal ends the run in order (wake ends the main thread's
// wait), and the service thread may end the process while a child
// (nvidia-smi) runs; then the line that says where the metrics are, for
// whoever waits for it to go on.
void install_stop(const Run& run, void (*wake)()) {
    mk_set_exit_hook(kill_running_children);
    mk_install_stop_signals(wake);
    if (!run.app.metrics) return;
    std::printf("voltrace: metrics on %s\n", run.metrics.url().c_str());
    mk_flush_stdout();
}

// What other threads read of sampling: the log's columns and the metrics.
void publish_status(Run& run, SamplerThread& sampler) {
    mk_set_log_values([&sampler] { return gpu_log_values(sampler.status()); });
    run.feed.attach([&sampler] { return sampler.status(); });
}

SamplerConfig sampler_config(const AppOptions& app) {
    SamplerConfig config;
    config.period_s = app.period_s;
    return config;
}

// What every run does once sampling is over: the log's last row, the
// children of readings still running ended, the exit status.
int end_run(MetricsFeed& feed) {
    feed.detach();
    mk_set_log_values(nullptr);
    mk_close_logger();
    kill_running_children();  // of a reading abandoned and still running
    return mk_exit_status(0);
}

int run_with_window(Run& run) {
    MKXPrepareFonts();  // beside opening the display and making the window
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "voltrace: cannot open display\n");
        return 1;
    }
    MKXPreloadFont(g_display, kStyleFont);  // while the window is made and mapped
    create_main_window();
    install_stop(run, wake_window);
    SamplerThread sampler(sampler_config(run.app), wake_window);
    // Discovery runs while the window is made and the fonts load, so the
    // first frame can show the first reading.
    sampler.request(Request::refresh);
    publish_status(run, sampler);
    if (!g_opts.logging.empty() || !g_opts.screenshot.empty())
        mk_start_common(g_display, g_window, retained_window_copy);
    SStyle_Manager styles;
    Atom wm_delete = show_main_window(styles);
    xf::retained_scene().wait_for_expose = true;
    g_ask_sampler = [&sampler](Request r) { sampler.request(r); };

    LoopEnd end = run_event_loop(wm_delete, sampler);
    g_ask_sampler = nullptr;
    XCloseDisplay(g_display);
    g_display = nullptr;
    g_styles = nullptr;
    if (end == LoopEnd::closed) sampler.stop(kCloseWaitSeconds);  // the window is gone meanwhile
    return end_run(run.feed);
}

// No display connection at all: no window, no screenshot, nothing that
// needs X; the console, the log and the metrics as with a window.
int run_headless(Run& run) {
    if (!headless_wait_open()) {
        std::fprintf(stderr, "voltrace: cannot make the headless run's wake-up\n");
        return 1;
    }
    install_stop(run, headless_wake);
    SamplerThread sampler(sampler_config(run.app), headless_wake);
    publish_status(run, sampler);
    if (!g_opts.logging.empty()) mk_start_common(nullptr, 0);
    sampler.request(Request::refresh);
    run_headless_loop(sampler);
    return end_run(run.feed);
}

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    const std::vector<std::string> columns = app_log_columns();
    int parsed = mk_options_parse(argc, argv, "voltrace", VOLTRACE_VERSION, kAppHelp, app_option_forms(), columns,
                                  g_opts);
    if (parsed == 1) return 0;
    if (parsed == 2) return 2;
    Run run;
    std::string error;
    if (!parse_app_options(g_opts.rest, run.app, error) || !app_options_fit(run.app, g_opts, error)) {
        std::fprintf(stderr, "error: %s\n%s", error.c_str(), mk_options_usage("voltrace", kAppHelp, columns).c_str());
        return 2;
    }

    // Listening comes first, so a port that cannot be had ends the run
    // before anything else starts.
    if (run.app.metrics && !run.metrics.start(run.app.metrics_address, [&run] { return run.feed.snapshot(); },
                                              VOLTRACE_VERSION, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 2;
    }
    int status = run.app.headless ? run_headless(run) : run_with_window(run);
    run.metrics.stop();
    return status;
}
