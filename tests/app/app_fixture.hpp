// Shared helpers of the voltrace application tests: a scratch directory for
// fixture trees, a fake nvidia-smi on PATH, a reset of the app's state and
// the widgets without a display.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/power/discovery.hpp"
#include "app/power/power_source.hpp"
#include "app/sampler.hpp"

namespace apptest {

// Sets an environment variable; null removes it.
void set_env(const char* name, const char* value);

// The text up to its first line end.
inline std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// A source that only has a name, for the summary line and the legend.
struct NamedSource : PowerSource {
    explicit NamedSource(std::string n) : text(std::move(n)) {}
    std::string name() const override { return text; }
    std::string kind() const override { return "hwmon"; }
    std::string legend() const override { return text; }
    bool asleep() const override { return false; }
    Reading read() override { return Reading{}; }
    std::string text;
};

// A fresh directory under the system temp dir, removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The path with "/" separators, as the application joins paths.
    std::string generic() const { return path_.generic_string(); }

private:
    std::filesystem::path path_;
};

// Discovery's places inside dir (drm, hwmon, pci), with no vendor library and
// no nvidia-smi to find.
PowerRoots scratch_roots(const ScratchDir& dir);

// Writes text to path, creating parent directories.
void write_file(const std::filesystem::path& path, const std::string& text);

// An nvidia-smi in a directory (a shell script, first on PATH; or the stand-in
// program on Windows, which voltrace starts only by a full path: see
// program()) that answers as the files of that directory say:
// watts.txt is printed, status.txt gives the exit status (default 0),
// sleep.txt makes it sleep first (sleep_once.txt: the next run only, which
// then answers), "forever" makes it print without a newline
// for ever, "helper" makes it first start a helper that holds the output and
// sleeps a minute; without watts.txt it prints nothing and exits with status
// 9. Each run appends its process id to runs.txt, a helper to helpers.txt.
// Restores PATH at the end.
class FakeNvidiaSmi {
public:
    explicit FakeNvidiaSmi(const std::filesystem::path& dir);
    ~FakeNvidiaSmi();
    FakeNvidiaSmi(const FakeNvidiaSmi&) = delete;
    FakeNvidiaSmi& operator=(const FakeNvidiaSmi&) = delete;
    // What the next runs print (with exit status 0, unless exit_status says
    // otherwise); remove() makes them print nothing and fail.
    void print(const std::string& text);
    void exit_status(int status);
    void sleep(double seconds);
    void sleep_once(double seconds);
    void print_forever();
    void start_helper();
    void remove();
    // The program's full path, for PowerRoots::nvidia_smi.
    std::string program() const;
    // Process ids of the runs so far, and of their helpers.
    std::vector<long> runs() const;
    std::vector<long> helpers() const;
    // Waits (at most timeout seconds) until n runs have started; false if not.
    bool wait_for_runs(std::size_t n, double timeout = 5) const;

private:
    std::filesystem::path dir_;
    std::string old_path_;
};

// The same with smi as nvidia-smi.
PowerRoots scratch_roots(const ScratchDir& dir, const FakeNvidiaSmi& smi);

#if !defined(_WIN32)
// True while the process runs; a zombie (killed, its parent gone, not yet
// collected by init) counts as ended. Allows a killed process up to 5 s to go.
bool process_alive(long pid);
#endif

// What f() prints on standard output.
template <typename F>
std::string stdout_of(F f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// A sampler on fixture roots, stepped by hand on lanes that run each job
// inside the step: every backend call happens there, readings come at
// made-up times one period apart. Its snapshots go to the views (g_view and
// the widgets, when there are any) and its console lines come back as text.
// The buttons and keys ask it (g_ask_sampler) while it lives.
class TestSampler {
public:
    explicit TestSampler(PowerRoots roots, double period_s = 1.0);
    ~TestSampler();
    TestSampler(const TestSampler&) = delete;
    TestSampler& operator=(const TestSampler&) = delete;

    // Where discovery looks from the next Refresh on.
    void set_roots(PowerRoots roots);
    // What Refresh, the next tick, or what was asked meanwhile print.
    std::string track();
    std::string sample();
    std::string settle();
    std::string ask(Request r);

    Sampler& sampler() { return *sampler_; }
    const GpuState& gpu(std::size_t i) const { return sampler_->gpus().at(i); }
    const GpuState& primary() const { return gpu(sampler_->primary()); }
    double now() const { return now_; }

private:
    std::string step();
    PowerRoots roots_;
    double period_s_;
    std::unique_ptr<Sampler> sampler_;
    double now_;
};

// GPUs as a snapshot shows them from the start: each with its legend, its
// readings one a second and its power limit (0: none).
struct ShownGpu {
    std::string legend;
    std::vector<double> watts;
    double limit_w = 0;
};
Snapshot shown_gpus(const std::vector<ShownGpu>& gpus);

// The example trace in the views and widgets, as "Show example data" shows it.
void show_example_trace();

// The readings the views hold for a GPU, oldest first.
std::vector<double> held_watts(std::size_t gpu);

// Deletes the nine widgets, whoever made them, and sets their pointers to null.
void delete_widgets();

// Empties the views, deletes the widgets and forgets the display.
void reset_app_state();

// The nine widgets at the window's places, without a display: enough for
// everything but drawing (draw_all does nothing without g_display). They
// live until reset_app_state.
void create_offscreen_widgets();

}  // namespace apptest
