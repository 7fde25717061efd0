#include "tests/app/app_fixture.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <random>

#include "app/app_state.hpp"
#include "app/layout.hpp"
#include "app/sampling.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace apptest {

namespace fs = std::filesystem;

void set_env(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1); else unsetenv(name);
#endif
}

ScratchDir::ScratchDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("voltrace-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

PowerRoots scratch_roots(const ScratchDir& dir) {
    PowerRoots roots;
    roots.drm = dir.generic() + "/drm";
    roots.hwmon = dir.generic() + "/hwmon";
    roots.pci = dir.generic() + "/pci";
    roots.nvml = {dir.generic() + "/no-nvml-library"};
    roots.adl = {dir.generic() + "/no-adl-library"};
    roots.igcl = {dir.generic() + "/no-igcl-library"};
    roots.nvidia_smi = {dir.generic() + "/no-nvidia-smi"};
    roots.energy_meters = [] { return std::vector<std::unique_ptr<EmiDevice>>(); };
    return roots;
}

PowerRoots scratch_roots(const ScratchDir& dir, const FakeNvidiaSmi& smi) {
    PowerRoots roots = scratch_roots(dir);
    roots.nvidia_smi = {smi.program()};
    return roots;
}

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

FakeNvidiaSmi::FakeNvidiaSmi(const fs::path& dir) : dir_(dir) {
#if defined(_WIN32)
#if defined(FAKE_SMI_EXE)
    fs::copy_file(FAKE_SMI_EXE, dir_ / "nvidia-smi.exe", fs::copy_options::overwrite_existing);
#endif  // else no nvidia-smi at all, which is what tests without it need
#else
    fs::path script = dir_ / "nvidia-smi";
    // exec keeps the process id of the run, so a test can see it gone.
    write_file(script, "#!/bin/sh\n"
                       "cd '" + dir_.string() + "' || exit 1\n"
                       "echo $$ >>runs.txt\n"
                       "[ -f helper ] && { sleep 60 & echo $! >>helpers.txt; }\n"
                       "[ -f sleep.txt ] && exec sleep \"$(cat sleep.txt)\"\n"
                       "[ -f forever ] && while :; do printf x; done\n"
                       "[ -f watts.txt ] || exit 9\n"
                       "cat watts.txt\n"
                       "exit \"$(cat status.txt 2>/dev/null || echo 0)\"\n");
    fs::permissions(script, fs::perms::owner_all);
    const char* old = std::getenv("PATH");
    old_path_ = old ? old : "";
    set_env("PATH", (dir_.string() + ":" + old_path_).c_str());
#endif
}

FakeNvidiaSmi::~FakeNvidiaSmi() {
#if !defined(_WIN32)
    set_env("PATH", old_path_.c_str());
#endif
}

std::string FakeNvidiaSmi::program() const {
#if defined(_WIN32)
    return (dir_ / "nvidia-smi.exe").string();
#else
    return (dir_ / "nvidia-smi").string();
#endif
}

void FakeNvidiaSmi::print(const std::string& text) {
    remove();
    write_file(dir_ / "watts.txt", text);
}

void FakeNvidiaSmi::exit_status(int status) { write_file(dir_ / "status.txt", std::to_string(status)); }

void FakeNvidiaSmi::sleep(double seconds) { write_file(dir_ / "sleep.txt", std::to_string(seconds)); }

void FakeNvidiaSmi::print_forever() { write_file(dir_ / "forever", ""); }

void FakeNvidiaSmi::start_helper() { write_file(dir_ / "helper", ""); }

void FakeNvidiaSmi::remove() {
    std::error_code ec;
    for (const char* f : {"watts.txt", "status.txt", "sleep.txt", "forever", "helper"}) fs::remove(dir_ / f, ec);
}

namespace {

std::vector<long> pids_in(const fs::path& file) {
    std::vector<long> pids;
    std::ifstream in(file);
    long pid = 0;
    while (in >> pid) pids.push_back(pid);
    return pids;
}

}  // namespace

std::vector<long> FakeNvidiaSmi::runs() const { return pids_in(dir_ / "runs.txt"); }
std::vector<long> FakeNvidiaSmi::helpers() const { return pids_in(dir_ / "helpers.txt"); }

#if !defined(_WIN32)
bool process_alive(long pid) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        std::size_t paren = line.rfind(')');
        if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z') return false;
        if (std::chrono::steady_clock::now() > end) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
#endif

void finish_power_work(double timeout) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (power_work_pending() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        poll_power_work();
    }
}

std::string track() {
    return stdout_of([] {
        do_track();
        finish_power_work();
    });
}

std::string sample() {
    return stdout_of([] {
        tick();
        finish_power_work();
    });
}

bool FakeNvidiaSmi::wait_for_runs(std::size_t n, double timeout) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (runs().size() < n) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void reset_app_state() {
    g_gpus = GpuSet{};
    g_have_gpu = g_tracking = false;
    g_power_roots = PowerRoots{};
    g_display = nullptr;
    g_window = 0;
    g_title_label = g_status_label = g_summary_label = g_energy_label = nullptr;
    g_graph = nullptr;
    g_table = nullptr;
    g_refresh_button = g_stop_button = g_mock_button = nullptr;
}

// The widgets of one test are left to the process, as in the application.
void create_offscreen_widgets() {
    auto label = [](const WidgetRect& r) {
        return new GtkLabel(nullptr, 0, 0, nullptr, nullptr, r.x, r.y, r.width, r.height);
    };
    auto button = [](const WidgetRect& r) {
        return new GtkButton(nullptr, 0, 0, nullptr, nullptr, r.x, r.y, r.width, r.height);
    };
    const WindowLayout l = window_layout(960, 680);
    const WidgetRect& g = l.graph;
    const WidgetRect& t = l.table;
    g_title_label = label(l.title);
    g_status_label = label(l.status);
    g_graph = new XGraph(nullptr, 0, 0, nullptr, nullptr, g.x, g.y, g.width, g.height);
    g_table = new TListView(nullptr, 0, 0, nullptr, nullptr, t.x, t.y, t.width, t.height);
    g_refresh_button = button(l.refresh);
    g_stop_button = button(l.stop);
    g_mock_button = button(l.mock);
    g_summary_label = label(l.summary);
    g_energy_label = label(l.energy);
}

}  // namespace apptest
