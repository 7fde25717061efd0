// What one reading costs, the program's CPU and the X server's together,
// for voltrace (each binary given) beside conky showing the same power file
// with ${cat} and xload, one reading a second each, taking turns on one
// private Xvfb over the same GPU fixture (a private /sys/class: needs root).
// Medians over rounds.
//   reading_cost_bench [ROUNDS [SECONDS [THEME]]] [label=voltrace-binary ...]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/desktop_run.hpp"
#include "tests/support/xvfb.hpp"

namespace {

struct Contender {
    bench::Program program;
    std::string reading_line;  // text of the line printed per reading; empty: one a second by the clock
    std::vector<double> app_ms, x_ms, total_ms;  // per reading, one entry a round
};

// One round of one contender: CPU per reading over `seconds` of readings.
bool measure(Contender& c, const mktest::PrivateXvfb& xvfb, double seconds) {
    bench::DesktopRun run(c.program.argv, xvfb.name(), bench::gpu_cards_setup(1));
    if (!run.wait_exec(10)) return false;
    // Start-up and the first frames are not what a reading costs.
    const int settle = 3;
    if (c.reading_line.empty())
        std::this_thread::sleep_for(std::chrono::seconds(settle));
    else if (!run.wait_lines(c.reading_line, settle, 20))
        return false;
    double app0 = bench::cpu_ms(run.pid()), x0 = bench::cpu_ms(xvfb.pid()), t0 = bench::steady_ms();
    int r0 = c.reading_line.empty() ? 0 : run.lines_with(c.reading_line);
    double readings = seconds;
    if (c.reading_line.empty()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    } else if (!run.wait_lines(c.reading_line, r0 + static_cast<int>(seconds), seconds * 3 + 10)) {
        return false;
    }
    double app1 = bench::cpu_ms(run.pid()), x1 = bench::cpu_ms(xvfb.pid()), t1 = bench::steady_ms();
    readings = c.reading_line.empty() ? (t1 - t0) / 1000 : run.lines_with(c.reading_line) - r0;
    if (app0 < 0 || app1 < 0 || readings <= 0) return false;
    c.app_ms.push_back((app1 - app0) / readings);
    c.x_ms.push_back((x1 - x0) / readings);
    c.total_ms.push_back(c.app_ms.back() + c.x_ms.back());
    return true;
}

std::string conky_config(const std::string& dir) {
    const std::string path = dir + "/conky.conf";
    std::ofstream(path) << "conky.config = {\n"
                           "  out_to_x = true, own_window = true, own_window_type = 'normal',\n"
                           "  background = false, update_interval = 1, out_to_console = true,\n"
                           "}\n"
                           "conky.text = [[${cat " << bench::card0_power_file() << "}]]\n";
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    std::string theme = argc > 3 ? argv[3] : "nord";
    std::vector<bench::Program> voltraces;
    if (!bench::voltrace_programs(argc, argv, 4, voltraces)) return 1;
    char dir[] = "/tmp/voltrace-reading-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::vector<Contender> all;
    all.push_back({{"conky ${cat}", {"conky", "-c", conky_config(dir)}}, "40000000", {}, {}, {}});
    all.push_back({{"xload", {"xload", "-update", "1"}}, "", {}, {}, {}});
    for (bench::Program p : voltraces) {
        p.argv.insert(p.argv.end(), {"--theme", theme});
        all.push_back({p, "W |", {}, {}, {}});
    }
    mktest::PrivateXvfb xvfb(24, 1280, 1024);
    if (!xvfb.ok()) {
        std::printf("no private Xvfb\n");
        return 1;
    }
    // Rounds take turns, so that every contender sees the same machine.
    for (int r = 0; r < rounds; ++r)
        for (Contender& c : all)
            if (!measure(c, xvfb, seconds)) std::printf("%s: round %d gave no figure\n", c.program.label.c_str(), r);
    std::system((std::string("rm -rf ") + dir).c_str());

    const Contender& conky = all[0];
    const double conky_total = bench::median_of(conky.total_ms);
    std::printf("CPU per reading, one reading a second, %d rounds of %.0f s, medians (ms); voltrace --theme %s\n",
                rounds, seconds, theme.c_str());
    std::printf("%-28s %10s %10s %10s %10s\n", "program", "app", "X server", "total", "/conky");
    for (const Contender& c : all) {
        double total = bench::median_of(c.total_ms);
        std::printf("%-28s %10.3f %10.3f %10.3f %10.2f\n", c.program.label.c_str(), bench::median_of(c.app_ms),
                    bench::median_of(c.x_ms), total, conky_total > 0 ? total / conky_total : 0.0);
    }
    return 0;
}
