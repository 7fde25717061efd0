// Several GPUs against one, side by side in one run: the cost of one tick
// (every GPU's power file read, the views rebuilt, the frame drawn) with four
// DRM cards against one, and the frame time with four graph lines against one.
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/power/monotonic.hpp"
#include "app/sampler.hpp"
#include "app/views.hpp"
#include "bench/app_bench_window.hpp"

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
const char* const kNullDevice = "NUL";
int duplicate(int fd) { return _dup(fd); }
FILE* open_fd(int fd) { return _fdopen(fd, "w"); }
int process_id() { return _getpid(); }
#else
const char* const kNullDevice = "/dev/null";
int duplicate(int fd) { return dup(fd); }
FILE* open_fd(int fd) { return fdopen(fd, "w"); }
int process_id() { return getpid(); }
#endif

// n DRM cards, each with an amdgpu hwmon power file, under root.
PowerRoots cards(const fs::path& root, int n) {
    for (int i = 0; i < n; ++i) {
        fs::path hwmon = root / "drm" / ("card" + std::to_string(i)) / "device" / "hwmon" / ("hwmon" + std::to_string(i));
        fs::create_directories(hwmon);
        std::ofstream(hwmon / "name") << "amdgpu\n";
        std::ofstream(hwmon / "power1_average") << (40 + 10 * i) * 1000000 << "\n";
    }
    PowerRoots roots;
    roots.drm = (root / "drm").generic_string();
    roots.hwmon = (root / "hwmon").generic_string();
    roots.pci = (root / "pci").generic_string();
    roots.nvml = {(root / "no-nvml").generic_string()};
    return roots;
}

// Median milliseconds of one tick (120 samples held by every GPU): the
// sampler's step at the tick's time with every backend call inside it, the
// snapshot taken into the views, the frame drawn.
double tick_ms(const PowerRoots& roots, int ticks) {
    SamplerConfig config;
    config.roots = roots;
    Sampler sampler(config);
    double now = monotonic_seconds();
    auto one_tick = [&] {
        if (std::optional<Snapshot> s = sampler.step(now)) {
            apply_snapshot(g_view, *s);
            draw_all();
        }
        now += 1.0;
    };
    sampler.request(Request::refresh);
    for (int i = 0; i < 120; ++i) one_tick();
    return median_ms_of(ticks, one_tick);
}

// Median milliseconds of one frame with n GPUs of 120 samples each.
double frame_ms(int n, int frames) {
    fill_history(120, n);
    return median_ms_of(frames, draw_all);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    int per_round = 60;
    // The console lines of sampling go to the null device; results to the real stdout.
    FILE* out = open_fd(duplicate(1));
    if (!out || !std::freopen(kNullDevice, "w", stdout)) return 1;
    BenchApp app(nullptr);
    if (!app.ok()) {
        std::fprintf(out, "no private Xvfb\n");
        return 1;
    }
    fs::path root = fs::temp_directory_path() / ("voltrace-gpus-bench-" + std::to_string(process_id()));
    PowerRoots one = cards(root / "one", 1);
    PowerRoots four = cards(root / "four", 4);
    // Interleaved rounds, so both sides see the same machine load.
    std::vector<double> tick1, tick4, frame1, frame4;
    for (int r = 0; r < rounds; ++r) {
        tick1.push_back(tick_ms(one, per_round));
        tick4.push_back(tick_ms(four, per_round));
        frame1.push_back(frame_ms(1, per_round));
        frame4.push_back(frame_ms(4, per_round));
    }
    fs::remove_all(root);
    double t1 = median(tick1), t4 = median(tick4), f1 = median(frame1), f4 = median(frame4);
    std::fprintf(out, "%d rounds of %d, medians of the round medians, unthemed 960x680\n", rounds, per_round);
    std::fprintf(out, "tick  (read, views, frame)  1 GPU %7.3f ms   4 GPUs %7.3f ms   ratio %5.2f\n", t1, t4,
                 t1 > 0 ? t4 / t1 : 0.0);
    std::fprintf(out, "frame (draw_all)            1 line %6.3f ms   4 lines %6.3f ms   ratio %5.2f\n", f1, f4,
                 f1 > 0 ? f4 / f1 : 0.0);
    return 0;
}
