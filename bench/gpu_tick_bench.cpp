// The cost of one tick with 1, 16 and 64 GPUs: the voltrace binary (each one
// given) over that many DRM cards in a private /sys/class (needs root), one
// reading a second, its CPU and its X server's per tick once every GPU holds
// a full history. All runs go at once, each on a private Xvfb of its own, so
// that they see the same machine; CPU time, not wall time, is measured.
//   gpu_tick_bench [WARM_TICKS [TICKS [THEME]]] [label=voltrace-binary ...]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/desktop_run.hpp"
#include "tests/support/xvfb.hpp"

namespace {

struct Run {
    std::string label;
    int gpus = 1;
    std::unique_ptr<mktest::PrivateXvfb> xvfb;
    std::unique_ptr<bench::DesktopRun> app;
    int seen = 0;              // ticks so far
    double app_at = 0, x_at = 0;  // CPU at the last tick seen
    std::vector<double> app_ms, x_ms, total_ms;  // per tick
    int state = 0;  // 0 warming up, 1 measuring, 2 done, 3 failed
};

}  // namespace

int main(int argc, char** argv) {
    int warm = argc > 1 ? std::atoi(argv[1]) : 125;
    int ticks = argc > 2 ? std::atoi(argv[2]) : 30;
    std::string theme = argc > 3 ? argv[3] : "";
    std::vector<bench::Program> voltraces;
    if (!bench::voltrace_programs(argc, argv, 4, voltraces)) return 1;
    const char* const line = "W |";  // the primary GPU's console line, one a tick
    std::vector<Run> runs;
    for (const bench::Program& program : voltraces)
        for (int gpus : {1, 16, 64}) {
            bench::Program p = program;
            if (!theme.empty()) p.argv.insert(p.argv.end(), {"--theme", theme});
            Run r;
            r.label = p.label;
            r.gpus = gpus;
            r.xvfb = std::make_unique<mktest::PrivateXvfb>(24, 1280, 1024);
            if (!r.xvfb->ok()) {
                std::printf("no private Xvfb\n");
                return 1;
            }
            r.app = std::make_unique<bench::DesktopRun>(p.argv, r.xvfb->name(), bench::gpu_cards_setup(gpus));
            if (!r.app->wait_exec(20)) r.state = 3;
            runs.push_back(std::move(r));
        }
    const double give_up = bench::steady_ms() + (warm + ticks) * 3000.0 + 30000;
    for (bool busy = true; busy && bench::steady_ms() < give_up;) {
        busy = false;
        usleep(20000);
        for (Run& r : runs) {
            if (r.state >= 2) continue;
            busy = true;
            int seen = r.app->lines_with(line);
            if (seen == r.seen) continue;
            // CPU between two ticks seen: one tick's work, the idle wait's included.
            double app = bench::cpu_ms(r.app->pid()), x = bench::cpu_ms(r.xvfb->pid());
            if (r.state == 1 && seen == r.seen + 1) {
                r.app_ms.push_back(app - r.app_at);
                r.x_ms.push_back(x - r.x_at);
                r.total_ms.push_back(r.app_ms.back() + r.x_ms.back());
            }
            r.app_at = app;
            r.x_at = x;
            r.seen = seen;
            if (r.state == 0 && seen >= warm) r.state = 1;
            if (r.state == 1 && static_cast<int>(r.total_ms.size()) >= ticks) r.state = 2;
        }
    }
    std::printf("CPU per tick after %d ticks, medians of the next %d, one reading a second, %s (ms)\n", warm, ticks,
                theme.empty() ? "unthemed" : theme.c_str());
    std::printf("%-16s %6s %10s %10s %10s %10s\n", "program", "GPUs", "app", "X server", "total", "/1 GPU");
    double one = 0;
    for (const Run& r : runs) {
        if (r.gpus == 1) one = r.state == 2 ? bench::median_of(r.total_ms) : 0;
        if (r.state != 2) {
            std::printf("%-16s %6d   no figure (%s)\n", r.label.c_str(), r.gpus,
                        r.state == 3 ? "did not start" : "too few ticks");
            continue;
        }
        double total = bench::median_of(r.total_ms);
        std::printf("%-16s %6d %10.3f %10.3f %10.3f %10.2f\n", r.label.c_str(), r.gpus, bench::median_of(r.app_ms),
                    bench::median_of(r.x_ms), total,
                    one > 0 ? total / one : 0.0);
    }
    return 0;
}
