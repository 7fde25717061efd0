// Peak memory while voltrace takes 10,000 readings through tick(), each from a
// power file with a new value, drawn as a full frame and followed by the
// event loop's drain.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/app_state.hpp"
#include "app/event_loop.hpp"
#include "app/power/hwmon_source.hpp"
#include "app/sampling.hpp"
#include "bench/app_bench_window.hpp"
#include "mosskit/draw/caches.hpp"
#include "mosskit/draw/card.hpp"
#include "mosskit/draw/card_frame.hpp"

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

void report(FILE* out, int samples) {
    long rss, peak;
    memory_kb(rss, peak);
    std::fprintf(out, "%6d samples   rss %7ld kB   peak %7ld kB   held %3zu   text-width cache %5zu   "
                      "card cache %3zu   kept cards %3zu\n",
                 samples, rss, peak, g_gpus.primary_gpu().samples.size(), xf::text_cache_size(), xf::card_cache().size(),
                 xf::finished_card_count());
    std::fflush(out);
}

}  // namespace

int main(int argc, char** argv) {
    int total = argc > 1 ? std::atoi(argv[1]) : 10000;
    const char* theme_id = argc > 2 ? argv[2] : "nord";
    // The figures go to the original standard output; the console lines of
    // every reading are dropped.
    FILE* out = fdopen(dup(1), "w");
    if (!std::freopen("/dev/null", "w", stdout)) return 1;

    BenchApp app(bench_theme(theme_id));
    if (!app.ok()) {
        std::fprintf(out, "no private Xvfb\n");
        return 1;
    }
    char dir[] = "/tmp/voltrace-memory-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string path = std::string(dir) + "/power1_input";
    std::ofstream(path) << "20000000\n";
    g_gpus.primary_gpu().source = hwmon_source(dir, dir, "hwmon0");
    g_have_gpu = true;
    g_tracking = true;

    std::fprintf(out, "theme %s, %d readings\n", theme_id, total);
    report(out, 0);
    double start = now_ms();
    for (int i = 1; i <= total; ++i) {
        // Microwatts that change every reading, so list cells and labels keep changing.
        std::ofstream(path, std::ios::trunc) << (20000000 + (i * 7919) % 180000000) << "\n";
        tick();
        drain_events(app.wm_delete());  // as the loop does after every reading
        if (i == 100 || i == 1000 || i % 2500 == 0) report(out, i);
    }
    std::fprintf(out, "%.1f ms per reading (tick with a full frame)\n", (now_ms() - start) / total);
    std::remove(path.c_str());
    rmdir(dir);
    return 0;
}
