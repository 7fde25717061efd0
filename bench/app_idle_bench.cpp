// Wake-ups of the window's thread per reading: each voltrace binary given
// (label=path; by default the one built here) left alone on a private Xvfb
// over each source in turn: a power file in a private /sys/class (needs
// root), the tests' NVML stand-in, and an nvidia-smi that answers at once or
// after 150 ms. Counted are the main thread's voluntary context switches
// (every blocking wait that ended) per reading line it printed, over a
// stretch after start-up; rounds take turns, medians are printed.
//   app_idle_bench [ROUNDS [SECONDS [THEME]]] [label=voltrace-binary ...]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/desktop_run.hpp"
#include "tests/support/xvfb.hpp"

namespace {

// Voluntary context switches of the process's main thread so far.
long main_thread_wakeups(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key)
        if (key == "voluntary_ctxt_switches:") {
            long n = -1;
            status >> n;
            return n;
        }
    return -1;
}

// A directory holding an nvidia-smi that prints a reading, after a pause.
std::string fake_nvidia_smi(const char* pause) {
    char dir[] = "/tmp/voltrace-idle-XXXXXX";
    if (!mkdtemp(dir)) return "";
    const std::string tool = std::string(dir) + "/nvidia-smi";
    std::ofstream(tool) << "#!/bin/sh\n" << (*pause ? std::string("sleep ") + pause + "\n" : "") << "echo 123.45\n";
    chmod(tool.c_str(), 0755);
    return dir;
}

struct Source {
    const char* name;
    std::string setup;             // the private /sys/class
    std::vector<std::string> env;  // added for the program
};

// Wake-ups per reading of one run, or a negative number when it failed.
double wakeups_per_reading(const bench::Program& program, const Source& source, const std::string& theme,
                           double seconds) {
    mktest::PrivateXvfb xvfb(24, 1280, 1024);
    if (!xvfb.ok()) return -1;
    std::vector<std::string> argv = program.argv;
    if (!theme.empty()) argv.insert(argv.end(), {"--theme", theme});
    bench::DesktopRun run(argv, xvfb.name(), source.setup, source.env);
    const char* const line = "W |";  // a reading line
    // Start-up and the first frames are not idle.
    if (!run.wait_exec(20) || !run.wait_lines(line, 3, 30)) return -1;
    const long w0 = main_thread_wakeups(run.pid());
    const int r0 = run.lines_with(line);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long w1 = main_thread_wakeups(run.pid());
    const int r1 = run.lines_with(line);
    return r1 > r0 ? static_cast<double>(w1 - w0) / (r1 - r0) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    double seconds = argc > 2 ? std::atof(argv[2]) : 8;
    std::string theme = argc > 3 ? argv[3] : "nord";
    std::vector<bench::Program> programs;
    if (!bench::voltrace_programs(argc, argv, 4, programs)) return 1;
    const std::string fast = fake_nvidia_smi(""), slow = fake_nvidia_smi("0.15");
    const std::string lib = NVML_STANDIN_LIB;
    const std::string empty = "true";  // an empty /sys/class: no power file to find
    // No nvidia-smi at all, where it is not the source.
    const std::string none = "PATH=/nonexistent:/bin:/usr/bin";
    const std::vector<Source> sources = {
        {"hwmon", bench::gpu_cards_setup(1), {none}},
        {"nvml", empty, {none, "LD_LIBRARY_PATH=" + lib.substr(0, lib.rfind('/'))}},
        {"nvidia-smi", empty, {"PATH=" + fast + ":/bin:/usr/bin"}},
        {"nvidia-smi 150 ms", empty, {"PATH=" + slow + ":/bin:/usr/bin"}},
    };
    std::map<std::string, std::vector<double>> results;  // "source|label" -> per round
    for (int r = 0; r < rounds; ++r)
        for (const Source& s : sources)
            for (const bench::Program& p : programs)
                results[std::string(s.name) + "|" + p.label].push_back(wakeups_per_reading(p, s, theme, seconds));
    std::printf("wake-ups of the window's thread per reading, theme %s, %d rounds of %.0f s, medians\n",
                theme.c_str(), rounds, seconds);
    for (const Source& s : sources) {
        std::printf("%-18s", s.name);
        for (const bench::Program& p : programs)
            std::printf("   %s %6.2f", p.label.c_str(), bench::median_of(results[std::string(s.name) + "|" + p.label]));
        std::printf("\n");
    }
    for (const std::string& dir : {fast, slow}) {
        std::remove((dir + "/nvidia-smi").c_str());
        rmdir(dir.c_str());
    }
    return 0;
}
