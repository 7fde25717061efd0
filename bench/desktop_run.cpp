/*
 * Runs a program under measurement as a child process and waits on it by polling the output it has
 * written so far. The constructor wraps the command in a shell that prepares the fixture and then
 * replaces itself with the program. A caller waits for that handover with wait_exec first, then
 * for printed text with wait_lines. Both deadlines and the recorded start time use the steady
 * clock of steady_ms, so they can be compared and subtracted.
 */
#include "bench/desktop_run.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

// The child's argv: the shell sets the fixture up (in a mount namespace of
// its own when there is one), says so with a byte on standard error and
// becomes the program.
std::vector<std::string> shell_argv(const std::vector<std::string>& argv, const std::string& setup) {
    // After -c the shell takes the next argument as $0 and the rest as "$@", so the two together
    // are the program's whole argv with its quoting intact. exec keeps the process id, which makes
    // pid() the program's own.
    std::string script = "printf x >&2 && exec \"$0\" \"$@\"";
    std::vector<std::string> args;
    if (!setup.empty()) {
        // The braces let the last && cover the whole setup: if the mount or the setup fails,
        // neither the byte nor the program follows.
        script = "mount -t tmpfs none /sys/class && { " + setup + "; } && " + script;
        args = {"unshare", "--mount"};
    }
    args.insert(args.end(), {"/bin/sh", "-c", script});
    args.insert(args.end(), argv.begin(), argv.end());
    return args;
}

std::vector<std::string> with_display(std::vector<std::string> env, const std::string& display) {
    env.push_back("DISPLAY=" + display);
    return env;
}

}  // namespace

Program parse_program(const std::string& spec) {
    Program p;
    // Only the first '=' splits: "new=/tmp/v --opt=1" gives label "new" and two words. Without
    // one, the whole spec is both label and command.
    std::size_t eq = spec.find('=');
    p.label = eq == std::string::npos ? spec : spec.substr(0, eq);
    std::istringstream words(eq == std::string::npos ? spec : spec.substr(eq + 1));
    for (std::string w; words >> w;) p.argv.push_back(w);
    return p;
}

bool voltrace_programs(int argc, char** argv, int first, std::vector<Program>& out) {
    if (geteuid() != 0) {
        std::printf("needs root for the private /sys/class\n");
        return false;
    }
    for (int i = first; i < argc; ++i) out.push_back(parse_program(argv[i]));
    if (out.empty()) out.push_back(parse_program(std::string("voltrace=") + VOLTRACE_BIN));
    return true;
}

// Card 2 reads 42000000 microwatts, 42 W. The exit ends the whole shell, so a half-built fixture
// never reaches the program.
std::string gpu_cards_setup(int cards) {
    // A loop in the shell, so that 64 cards stay one short command.
    return "i=0; while [ $i -lt " + std::to_string(cards) +
           " ]; do d=/sys/class/drm/card$i/device; h=$d/hwmon/hwmon$i; "
           "mkdir -p $h $d/power && echo amdgpu > $h/name && "
           "echo $((40000000 + i * 1000000)) > $h/power1_average && echo 250000000 > $h/power1_cap && "
           "echo active > $d/power/runtime_status || exit 1; i=$((i + 1)); done";
}

std::string card0_power_file() { return "/sys/class/drm/card0/device/hwmon/hwmon0/power1_average"; }

DesktopRun::DesktopRun(const std::vector<std::string>& argv, const std::string& display, const std::string& setup,
                       const std::vector<std::string>& env)
    : child_(shell_argv(argv, setup), with_display(env, display)) {}

bool DesktopRun::wait_exec(double timeout_s) {
    const double end = steady_ms() + timeout_s * 1000;
    // Short sleeps: the moment is taken to within a fifth of a millisecond.
    while (child_.started() && child_.err().empty()) {
        if (steady_ms() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    exec_ms_ = steady_ms();
    return child_.started();
}

int DesktopRun::lines_with(const std::string& text) {
    const std::string& out = child_.out();
    int count = 0;
    // Counts occurrences without overlap, so text must not be empty and should appear once per
    // line.
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++count;
    return count;
}

bool DesktopRun::wait_lines(const std::string& text, int count, double timeout_s) {
    const double end = steady_ms() + timeout_s * 1000;
    while (lines_with(text) < count) {
        if (steady_ms() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

double cpu_ms(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    double ns = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + e->d_name + "/schedstat");
        double on_cpu = 0;
        // The first field is nanoseconds on the CPU; a thread that ended since the listing adds
        // nothing.
        if (stat >> on_cpu) ns += on_cpu;
    }
    closedir(dir);
    return ns / 1e6;
}

double steady_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Takes a copy, so sorting leaves the caller's order alone. {4, 1, 3, 2} gives 2.5, and an empty
// list 0.
double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
