#include "tests/app/app_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <random>

#include "app/app_state.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace apptest {

namespace fs = std::filesystem;

namespace {

void set_env(const char* name, const std::string& value) {
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

}  // namespace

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
    fs::path out = dir_ / "nv_out";
#if defined(_WIN32)
    write_file(dir_ / "nvidia-smi.bat", "@type \"" + out.string() + "\" 2>NUL\r\n");
    const char separator = ';';
#else
    fs::path script = dir_ / "nvidia-smi";
    write_file(script, "#!/bin/sh\ncat '" + out.string() + "' 2>/dev/null\n");
    fs::permissions(script, fs::perms::owner_all);
    const char separator = ':';
#endif
    const char* old = std::getenv("PATH");
    old_path_ = old ? old : "";
    set_env("PATH", dir_.string() + separator + old_path_);
}

FakeNvidiaSmi::~FakeNvidiaSmi() { set_env("PATH", old_path_); }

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
