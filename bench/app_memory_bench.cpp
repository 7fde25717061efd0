// Memory of a full day of readings: the resident size of this process (the
// application's window and widgets on a private Xvfb) before any reading,
// after a day of 86,400 readings of 4 GPUs filled straight into the views'
// history and the sampler's record of them, after frames drawn over the
// whole day, and after a second day (the rings hold one: nothing grows).
//   app_memory_bench [GPUS [THEME]]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/frame.hpp"
#include "app/gpu_state.hpp"
#include "app/history.hpp"
#include "bench/app_bench_window.hpp"
#include "mosskit/widgets/graph.hpp"

namespace {

// VmRSS and VmHWM of this process, in kilobytes.
void memory_kb(long& rss, long& peak) {
    std::ifstream status("/proc/self/status");
    std::string key;
    rss = peak = -1;
    while (status >> key) {
        if (key == "VmRSS:") status >> rss;
        if (key == "VmHWM:") status >> peak;
    }
}

void report(const char* when) {
    long rss, peak;
    memory_kb(rss, peak);
    std::printf("%-34s rss %7ld kB (%5.1f MB)   peak %7ld kB   ticks held %6lld\n", when, rss, rss / 1024.0, peak,
                static_cast<long long>(g_view.history.end() - g_view.history.first()));
    std::fflush(stdout);
}

// The sampler's side of a day: which ticks hold a reading, for every GPU.
void fill_sampler_side(std::vector<GpuState>& gpus, int gpu_count, int from, int ticks) {
    while (static_cast<int>(gpus.size()) < gpu_count) gpus.emplace_back(History::kTicks);
    for (GpuState& g : gpus)
        for (int t = from; t < from + ticks; ++t) {
            g.held.begin(t);
            g.held.mark(t);
        }
}

}  // namespace

int main(int argc, char** argv) {
    int gpus = argc > 1 ? std::atoi(argv[1]) : 4;
    const char* theme_id = argc > 2 ? argv[2] : "nord";
    BenchApp app(bench_theme(theme_id));
    if (!app.ok()) {
        std::printf("no private Xvfb\n");
        return 1;
    }
    const int day = static_cast<int>(History::kTicks);
    std::printf("theme %s, %d GPUs, a day of %d readings each\n", theme_id, gpus, day);
    fill_history(0, gpus);
    for (int i = 0; i < 3; ++i) draw_all();
    report("window up, no readings");
    std::vector<GpuState> sampler_side;
    fill_history(day, gpus);
    fill_sampler_side(sampler_side, gpus, 0, day);
    report("a day filled");
    g_graph->view_count = day;  // zoomed out to the whole day
    for (int i = 0; i < 20; ++i) draw_all();
    report("frames over the whole day");
    fill_history(day, gpus, day);
    fill_sampler_side(sampler_side, gpus, day, day);
    for (int i = 0; i < 20; ++i) draw_all();
    report("a second day (the first let go)");
    return 0;
}
