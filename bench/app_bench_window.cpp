/*
 * Gives the benchmarks a real application window, made-up readings to fill it and the means to
 * time its frames. BenchApp sets the theme, creates the window through the program's own setup and
 * answers its first Expose. Readings then pass through apply_snapshot into the shared g_view, as
 * sampled ones do. The window, the styles pointer and the view are globals, so one BenchApp should
 * be finished before the next begins.
 */
#include "bench/app_bench_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/views.hpp"
#include "app/window_setup.hpp"
#if !defined(_WIN32)
#include "tests/support/xvfb.hpp"
#endif

Display* bench_display() {
#if defined(_WIN32)
    static Display* display = XOpenDisplay(nullptr);
#else
    // Both statics are initialised on the first call only, so a failed start is remembered and
    // later calls return null again.
    static mktest::PrivateXvfb xvfb(24, 1280, 1024);
    static Display* display = xvfb.ok() ? XOpenDisplay(xvfb.name().c_str()) : nullptr;
#endif
    return display;
}

BenchApp::BenchApp(const MkTheme* theme, const char* font) {
    g_display = bench_display();
    if (!g_display) return;
    // The theme is set before the window is created, because the window's background and the
    // widgets' colours are read from it. The design is reset for the unthemed look so that an
    // earlier themed run leaves nothing behind.
    mk_theme_active_ref() = theme;
    if (theme) {
        mk_apply_design(theme);
    } else {
        xf::design_ref() = xf::Design{};
    }
    xf::retained_scene() = xf::RetainedScene{};
    create_main_window();
    wm_delete_ = show_main_window(styles_);
    if (font) {
        // The widgets resolve their style by name at every draw.
        styles_.styles.clear();
        register_styles(styles_, theme, font);
    }
    // Blocks until the server reports the new window exposed, dropping the events that come
    // before.
    XEvent e;
    do {
        XNextEvent(g_display, &e);
    } while (e.type != Expose || e.xexpose.window != g_window);
    on_expose(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
    XSync(g_display, False);
    ok_ = true;
}

BenchApp::~BenchApp() {
    if (!g_display) return;
    xf::RetainedScene& scene = xf::retained_scene();
    // The scene's pixmap and context live on the shared connection, which stays open, so they are
    // released here.
    if (scene.pixmap) XFreePixmap(g_display, scene.pixmap);
    if (scene.gc) XFreeGC(g_display, scene.gc);
    scene = xf::RetainedScene{};
    XDestroyWindow(g_display, g_window);
    // True discards the events still queued, so the next window starts with an empty queue.
    XSync(g_display, True);
    // styles_ is a member and goes away with this object.
    g_styles = nullptr;
}

void BenchApp::fill_samples(int readings, int gpus) {
    fill_history(readings, gpus);
}

namespace {

// Depends only on its arguments, so runs can be compared. For GPU 0 the wave stays within 80 - 47
// = 33 and 80 + 47 = 127 W, the limits given in fill_history.
double trace_watts(Trace trace, int i, int k) {
    if (trace == Trace::wave) return 80 + 30 * k + 40 * std::sin(i * 0.21 + k) + 7 * std::sin(i * 1.7);
    // Loads of about ten minutes between idle and busy, and noise.
    unsigned h = static_cast<unsigned>(i / 600 + 7 * k) * 2654435761u;
    double load = 15 + (h >> 24) % 186;
    unsigned n = static_cast<unsigned>(i) * 2246822519u + static_cast<unsigned>(k) * 3266489917u;
    return load + ((n >> 16) % 600) / 100.0 - 3;
}

}  // namespace

Marks fill_history(int readings, int gpus, int first, Trace trace) {
    Marks marks;
    // In slices, as snapshots bring them; tick 0 begins the history.
    constexpr int kSlice = 60;  // a minute a snapshot: the window never gets bigger ones
    const int end = first + readings;
    // The second condition lets zero readings still apply one snapshot, which brings the GPUs
    // without any ticks. 150 readings go in slices of 60, 60 and 30.
    for (int from = first; from < end || from == first; from += kSlice) {
        Snapshot s;
        s.restart = from == 0;
        s.have_gpu = s.sampling = true;
        for (int k = 0; k < gpus; ++k) {
            GpuView gpu;
            gpu.legend = "card" + std::to_string(k) + " amdgpu";
            gpu.source_name = "nvidia-smi";
            gpu.min_w = 33;
            gpu.max_w = 127 + 30 * k;
            gpu.bar_scale_w = gpu.max_w;
            s.gpus.push_back(gpu);
        }
        for (int i = from; i < std::min(from + kSlice, end); ++i) {
            s.ticks.push_back(TickBegun{i, static_cast<double>(i)});
            for (int k = 0; k < gpus; ++k) {
                double w = trace_watts(trace, i, k);
                s.readings.push_back(GpuReading{static_cast<std::size_t>(k), i, w});
                // Overwritten at each tick, so the snapshot ends up with its newest reading as the
                // latest.
                s.gpus[static_cast<std::size_t>(k)].last_w = w;
            }
        }
        marks |= apply_snapshot(g_view, s);
        if (readings == 0) break;
    }
    return marks;
}

// An unknown id gives null, which BenchApp takes as the unthemed look.
const MkTheme* bench_theme(const char* id) {
    for (const MkTheme& t : kMkThemes)
        if (std::strcmp(t.id, id) == 0) return &t;
    return nullptr;
}

void finish_frame() {
#if !defined(_WIN32)
    XSync(g_display, False);
#endif
}

// Sorts its own copy, leaving the caller's order alone. An even count averages the middle two: 4,
// 1, 3, 2 gives 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The clock's starting point is arbitrary, so only differences mean something.
double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median_ms_of(int n, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        double t = now_ms();
        step();
        XSync(g_display, False);
        times.push_back(now_ms() - t);
    }
    return median(times);
}
