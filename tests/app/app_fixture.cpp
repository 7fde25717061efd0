/*
 * Builds the surroundings the application tests run in: scratch directory trees for discovery, a
 * shell script that plays nvidia-smi, a sampler driven by a hand-set clock, and widgets without a
 * display. Tests steer the script through small control files beside it and read back the process
 * ids it logs. Snapshots, whether stepped out of a sampler or made up by hand, all go through
 * apply_snapshot into the global g_view, from which held_watts reads. Because the view, the widget
 * pointers and the request hook are globals, reset_app_state must run between tests, and before
 * widgets are created anew.
 */
#include "tests/app/app_fixture.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <random>

#include "app/app_state.hpp"
#include "app/layout.hpp"
#include "app/power/monotonic.hpp"
#include "app/window_setup.hpp"
#include "mosskit/widgets/button.hpp"
#include "mosskit/widgets/graph.hpp"
#include "mosskit/widgets/label.hpp"
#include "mosskit/widgets/list_view.hpp"

namespace apptest {

namespace fs = std::filesystem;

// On Windows _putenv_s with an empty string removes the variable, so null and "" do the same
// there; elsewhere "" leaves it set but empty.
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
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

PowerRoots scratch_roots(const ScratchDir& dir) {
    PowerRoots roots;
    roots.drm = dir.generic() + "/drm";
    roots.hwmon = dir.generic() + "/hwmon";
    roots.pci = dir.generic() + "/pci";
    // These name paths inside the scratch directory that nothing here creates, so a driver library
    // or tool installed on the test machine does not get into the results.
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
    // Binary mode keeps "\n" as one byte on every platform. The temporary stream closes at the end
    // of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

FakeNvidiaSmi::FakeNvidiaSmi(const fs::path& dir) : dir_(dir) {
#if defined(_WIN32)
#if defined(FAKE_SMI_EXE)
    fs::copy_file(FAKE_SMI_EXE, dir_ / "nvidia-smi.exe", fs::copy_options::overwrite_existing);
#endif  // else no nvidia-smi at all, which is what tests without it need
#else
    // The script logs its process id before anything else, so runs that later sleep or fail are
    // counted too. With sleep.txt it is replaced by sleep and never prints; sleep_once.txt is
    // deleted before the wait, so an overlapping run does not wait as well, and this one goes on
    // to answer.
    fs::path script = dir_ / "nvidia-smi";
    // exec keeps the process id of the run, so a test can see it gone.
    write_file(script, "#!/bin/sh\n"
                       "cd '" + dir_.string() + "' || exit 1\n"
                       "echo $$ >>runs.txt\n"
                       "[ -f helper ] && { sleep 60 & echo $! >>helpers.txt; }\n"
                       "[ -f sleep.txt ] && exec sleep \"$(cat sleep.txt)\"\n"
                       "[ -f sleep_once.txt ] && { s=$(cat sleep_once.txt); rm -f sleep_once.txt; sleep \"$s\"; }\n"
                       "[ -f forever ] && while :; do printf x; done\n"
                       "[ -f watts.txt ] || exit 9\n"
                       "cat watts.txt\n"
                       "exit \"$(cat status.txt 2>/dev/null || echo 0)\"\n");
    // A file written through ofstream has no execute permission, and without it the script could
    // not be started.
    fs::permissions(script, fs::perms::owner_all);
    const char* old = std::getenv("PATH");
    old_path_ = old ? old : "";
    set_env("PATH", (dir_.string() + ":" + old_path_).c_str());
#endif
}

// Puts back the PATH found at construction, so objects that overlap must go in reverse order of
// creation.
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

// Clears every control file first, so exit_status, sleep and the others must be called after
// print: exit_status(3) followed by print("50") gives a run that exits with 0.
void FakeNvidiaSmi::print(const std::string& text) {
    remove();
    write_file(dir_ / "watts.txt", text);
}

// Counts only while watts.txt exists; without it the script leaves with 9 before reading the
// status.
void FakeNvidiaSmi::exit_status(int status) { write_file(dir_ / "status.txt", std::to_string(status)); }

void FakeNvidiaSmi::sleep(double seconds) { write_file(dir_ / "sleep.txt", std::to_string(seconds)); }

void FakeNvidiaSmi::sleep_once(double seconds) { write_file(dir_ / "sleep_once.txt", std::to_string(seconds)); }

void FakeNvidiaSmi::print_forever() { write_file(dir_ / "forever", ""); }

void FakeNvidiaSmi::start_helper() { write_file(dir_ / "helper", ""); }

// runs.txt and helpers.txt are left alone, so the process ids keep adding up across calls to
// print.
void FakeNvidiaSmi::remove() {
    std::error_code ec;
    for (const char* f : {"watts.txt", "status.txt", "sleep.txt", "sleep_once.txt", "forever", "helper"})
        fs::remove(dir_ / f, ec);
}

namespace {

// A file that does not exist yet gives an empty list, which means no runs so far.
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
        // The state letter stands two places after the command name's closing parenthesis. The
        // name may itself contain parentheses, hence the search from the end: in "12 (a) b) Z 1"
        // it finds Z.
        std::size_t paren = line.rfind(')');
        if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z') return false;
        if (std::chrono::steady_clock::now() > end) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
#endif

TestSampler::TestSampler(PowerRoots roots, double period_s)
    : roots_(std::move(roots)), period_s_(period_s), now_(monotonic_seconds()) {
    set_roots(roots_);
    // The lambda looks up sampler_ at each call, so the hook still reaches the right sampler after
    // set_roots has replaced it.
    g_ask_sampler = [this](Request r) { sampler_->request(r); };
}

TestSampler::~TestSampler() { g_ask_sampler = nullptr; }

// Builds a whole new Sampler, so what the old one gathered is gone and references from sampler(),
// gpu() or primary() dangle. The clock now_ runs on.
void TestSampler::set_roots(PowerRoots roots) {
    roots_ = std::move(roots);
    SamplerConfig config;
    config.period_s = period_s_;
    config.roots = roots_;
    sampler_ = std::make_unique<Sampler>(config);
}

std::string TestSampler::step() {
    std::string out;
    // Inline lanes finish every job within the step; one more step publishes
    // what a deadline or the gathering of a tick held back.
    for (int i = 0; i < 2; ++i) {
        // Both rounds pass the same now_; only sample() moves the clock.
        std::optional<Snapshot> s = sampler_->step(now_);
        if (!s) continue;
        for (const std::string& line : s->console) out += line + "\n";
        apply_snapshot(g_view, *s);
    }
    return out;
}

std::string TestSampler::track() { return ask(Request::refresh); }

std::string TestSampler::sample() {
    // The next tick; a sampler that takes none lets a period pass.
    double next = sampler_->next_step();
    // With now_ at 10 and a period of 1, a next step at 10.5 moves the clock to 10.5, while one at
    // infinity or at 10 moves it to 11, so time advances on every call.
    now_ = std::isfinite(next) && next > now_ ? next : now_ + period_s_;
    return step();
}

std::string TestSampler::settle() { return step(); }

std::string TestSampler::ask(Request r) {
    sampler_->request(r);
    return step();
}

Snapshot shown_gpus(const std::vector<ShownGpu>& gpus) {
    Snapshot s;
    s.restart = true;
    s.have_gpu = s.sampling = true;
    std::size_t ticks = 0;
    for (const ShownGpu& g : gpus) ticks = std::max(ticks, g.watts.size());
    // There are as many ticks as the longest list has readings, one second apart. With lists of 3
    // and 1 readings, ticks 0 to 2 exist and the second GPU has a reading at tick 0 only.
    for (std::size_t t = 0; t < ticks; ++t)
        s.ticks.push_back(TickBegun{static_cast<std::int64_t>(t), static_cast<double>(t)});
    for (std::size_t i = 0; i < gpus.size(); ++i) {
        // Feeding the readings through a real GpuState yields the minimum, maximum, bar scale and
        // energy by the application's own arithmetic.
        GpuState gpu(History::kTicks);
        for (std::size_t t = 0; t < gpus[i].watts.size(); ++t) {
            gpu.accept(gpus[i].watts[t], static_cast<double>(t), static_cast<std::int64_t>(t));
            s.readings.push_back(GpuReading{i, static_cast<std::int64_t>(t), gpus[i].watts[t]});
        }
        GpuView v;
        v.legend = v.source_name = gpus[i].legend;
        v.min_w = gpu.min_w;
        v.max_w = gpu.max_w;
        v.last_w = gpu.last_w;
        v.bar_scale_w = gpu.bar_scale_w;
        v.energy = gpu.energy;
        v.limit_w = gpus[i].limit_w;
        s.gpus.push_back(v);
    }
    return s;
}

void show_example_trace() {
    // The sampler lives only for this call; what stays is the snapshot copied into the views.
    Sampler sampler(SamplerConfig{});
    sampler.request(Request::example);
    if (std::optional<Snapshot> s = sampler.step(monotonic_seconds())) apply_snapshot(g_view, *s);
}

std::vector<double> held_watts(std::size_t gpu) {
    std::vector<double> watts;
    for (std::int64_t t = g_view.history.first(); t < g_view.history.end(); ++t) {
        double w = g_view.history.watts(gpu, t);
        // Ticks without a reading hold NaN and are skipped, so an index in the result is not a
        // tick number.
        if (!std::isnan(w)) watts.push_back(w);
    }
    return watts;
}

// Counts all runs logged in the directory, not just those since the call. The count is checked
// before the deadline, so a timeout of 0 still succeeds when n is already reached.
bool FakeNvidiaSmi::wait_for_runs(std::size_t n, double timeout) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (runs().size() < n) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace {

// Takes the pointer by reference so that the global itself becomes null, which makes a second
// deletion harmless.
template <typename Widget>
void drop(Widget*& widget) {
    delete widget;
    widget = nullptr;
}

}  // namespace

void delete_widgets() {
    for (GtkLabel** label : {&g_title_label, &g_status_label, &g_summary_label, &g_energy_label}) drop(*label);
    for (GtkButton** button : {&g_refresh_button, &g_stop_button, &g_mock_button}) drop(*button);
    drop(g_graph);
    drop(g_table);
}

void reset_app_state() {
    g_ask_sampler = nullptr;
    g_display = nullptr;
    g_window = 0;
    // The widgets go before the empty snapshot is applied, so apply_snapshot meets null widget
    // pointers rather than old widgets.
    delete_widgets();
    Snapshot empty;
    empty.restart = true;
    apply_snapshot(g_view, empty);
}

// Overwrites the global pointers without deleting what they held, so call it only after
// reset_app_state or delete_widgets.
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
    set_up_graph(*g_graph, nullptr);
    set_up_table(*g_table, nullptr);
    g_refresh_button = button(l.refresh);
    g_stop_button = button(l.stop);
    g_mock_button = button(l.mock);
    g_summary_label = label(l.summary);
    g_energy_label = label(l.energy);
}

}  // namespace apptest
