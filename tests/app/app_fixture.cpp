#include "tests/app/app_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <random>

#include "app/app_state.hpp"

namespace apptest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("voltrace-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

FakeNvidiaSmi::FakeNvidiaSmi(const fs::path& dir) : dir_(dir) {
    fs::path script = dir_ / "nvidia-smi";
    write_file(script, "#!/bin/sh\ncat '" + (dir_ / "nv_out").string() + "' 2>/dev/null\n");
    fs::permissions(script, fs::perms::owner_all);
    const char* old = std::getenv("PATH");
    old_path_ = old ? old : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
}

FakeNvidiaSmi::~FakeNvidiaSmi() { setenv("PATH", old_path_.c_str(), 1); }

void FakeNvidiaSmi::print(const std::string& text) { write_file(dir_ / "nv_out", text); }

void FakeNvidiaSmi::remove() {
    std::error_code ec;
    fs::remove(dir_ / "nv_out", ec);
}

void reset_app_state() {
    g_samples.clear();
    g_w_mn = g_w_mx = g_w_last = 0;
    g_mx = 1.0;
    g_sensor[0] = '\0';
    g_have_nv = g_have_gpu = g_tracking = false;
    g_power_roots = PowerRoots{};
    g_display = nullptr;
    g_window = 0;
    g_title_label = g_status_label = g_summary_label = nullptr;
    g_graph = nullptr;
    g_table = nullptr;
    g_refresh_button = g_stop_button = g_mock_button = nullptr;
}

}  // namespace apptest

#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace apptest {

// The widgets of one test are left to the process, as in the application.
void create_offscreen_widgets() {
    g_title_label = new GtkLabel(nullptr, 0, 0, nullptr, nullptr, 20, 12, 920, 26);
    g_status_label = new GtkLabel(nullptr, 0, 0, nullptr, nullptr, 20, 40, 920, 26);
    g_graph = new XGraph(nullptr, 0, 0, nullptr, nullptr, 20, 70, 920, 220);
    g_table = new TListView(nullptr, 0, 0, nullptr, nullptr, 20, 300, 920, 230);
    g_refresh_button = new GtkButton(nullptr, 0, 0, nullptr, nullptr, 20, 545, 120, 34);
    g_stop_button = new GtkButton(nullptr, 0, 0, nullptr, nullptr, 160, 545, 120, 34);
    g_mock_button = new GtkButton(nullptr, 0, 0, nullptr, nullptr, 300, 545, 180, 34);
    g_summary_label = new GtkLabel(nullptr, 0, 0, nullptr, nullptr, 20, 600, 920, 28);
}

}  // namespace apptest

#if !defined(_WIN32)
#include "app/window_setup.hpp"
#include "mosskit/draw/style.hpp"

namespace apptest {

AppWindow::AppWindow(Display* display) : styles_(new SStyle_Manager) {
    g_display = display;
    create_main_window();
    show_main_window(*styles_);
    XEvent e;
    do {
        XWindowEvent(g_display, g_window, ExposureMask, &e);
    } while (e.type != Expose);
    first_expose_ = e.xexpose;
}

AppWindow::~AppWindow() {
    XDestroyWindow(g_display, g_window);
    XSync(g_display, True);
    g_styles = nullptr;
    delete styles_;
}

unsigned long window_pixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

int pixels_unlike(Display* display, Window window, int x, int y, int w, int h,
                  unsigned long background) {
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if ((XGetPixel(image, i, j) & 0xFFFFFF) != background) ++count;
    XDestroyImage(image);
    return count;
}

}  // namespace apptest
#endif
