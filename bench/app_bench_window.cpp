#include "bench/app_bench_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/power/smi_source.hpp"
#include "app/views.hpp"
#include "app/window_setup.hpp"
#if !defined(_WIN32)
#include "tests/support/xvfb.hpp"
#endif

Display* bench_display() {
#if defined(_WIN32)
    static Display* display = XOpenDisplay(nullptr);
#else
    static mktest::PrivateXvfb xvfb(24, 1280, 1024);
    static Display* display = xvfb.ok() ? XOpenDisplay(xvfb.name().c_str()) : nullptr;
#endif
    return display;
}

BenchApp::BenchApp(const MkTheme* theme, const char* font) {
    g_display = bench_display();
    if (!g_display) return;
    g_theme = theme;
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
    if (scene.pixmap) XFreePixmap(g_display, scene.pixmap);
    if (scene.gc) XFreeGC(g_display, scene.gc);
    scene = xf::RetainedScene{};
    XDestroyWindow(g_display, g_window);
    XSync(g_display, True);
    g_styles = nullptr;
}

void BenchApp::fill_samples() {
    g_gpus.primary_gpu().samples.clear();
    g_have_gpu = true;
    g_gpus.primary_gpu().source = nvidia_smi_source(g_power_roots.pci);  // named in the summary, never run
    for (int i = 0; i < 120; ++i) {
        double w = 80 + 40 * std::sin(i * 0.21) + 7 * std::sin(i * 1.7);
        g_gpus.primary_gpu().samples.push_back(Sample{w});
    }
    g_gpus.primary_gpu().w_mn = 33;
    g_gpus.primary_gpu().w_mx = 127;
    g_gpus.primary_gpu().w_last = g_gpus.primary_gpu().samples.back().watts;
    g_gpus.primary_gpu().mx = 127;
    refresh_view(g_gpus.primary_gpu().mx);
}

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

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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
