// The voltrace binary left alone on a private Xvfb, themed and with a power
// source (a fake nvidia-smi first on PATH, one that answers after 150 ms
// with "nvidia-smi-slow", the tests' NVML stand-in with "nvml", or with
// "hwmon" a power file on a private /sys/class, which needs root): the
// readings it takes and the times its main thread (the window's) wakes up
// per second (its voluntary context switches: every blocking wait that
// ended), the CPU time it uses and its peak resident memory (getrusage of
// the child).
// Usage: app_idle_bench [seconds] [voltrace binary] [theme] [nvidia-smi|nvidia-smi-slow|nvml|hwmon]
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/app_bench_window.hpp"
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

// Reading lines ("  %5.0fs %6.1fW |...|") among what the child printed so far.
int readings_in(int fd, std::string& seen) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<std::size_t>(n));
    int count = 0;
    for (std::size_t at = seen.find("W |"); at != std::string::npos; at = seen.find("W |", at + 1)) ++count;
    return count;
}

// A directory holding an nvidia-smi that prints a reading in watts, after
// 150 ms when slow.
std::string fake_nvidia_smi(bool slow) {
    char dir[] = "/tmp/voltrace-idle-XXXXXX";
    if (!mkdtemp(dir)) return "";
    const std::string tool = std::string(dir) + "/nvidia-smi";
    std::ofstream(tool) << "#!/bin/sh\n" << (slow ? "sleep 0.15\n" : "") << "echo 123.45\n";
    chmod(tool.c_str(), 0755);
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const char* binary = argc > 2 ? argv[2] : VOLTRACE_BIN;
    const char* theme = argc > 3 ? argv[3] : "nord";
    const std::string source = argc > 4 ? argv[4] : "nvidia-smi";
    mktest::PrivateXvfb xvfb(24, 1280, 1024);
    if (!xvfb.ok()) {
        std::printf("no private Xvfb\n");
        return 1;
    }
    const std::string tools = fake_nvidia_smi(source == "nvidia-smi-slow");
    int out[2];
    if (tools.empty() || pipe(out) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("DISPLAY", xvfb.name().c_str(), 1);
        if (source == "hwmon") {
            // unshare runs the shell in place, and the shell becomes voltrace.
            const char* script =
                "mount -t tmpfs none /sys/class && mkdir -p /sys/class/hwmon/hwmon2 && "
                "echo amdgpu > /sys/class/hwmon/hwmon2/name && "
                "echo 33000000 > /sys/class/hwmon/hwmon2/power1_average && exec \"$0\" --theme \"$1\"";
            execlp("unshare", "unshare", "--mount", "/bin/sh", "-c", script, binary, theme,
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (source == "nvml") {
            // The stand-in as libnvidia-ml.so.1 on the library path; no nvidia-smi at all.
            std::string lib = NVML_STANDIN_LIB;
            setenv("LD_LIBRARY_PATH", lib.substr(0, lib.rfind('/')).c_str(), 1);
            setenv("PATH", "/nonexistent", 1);
        } else {
            setenv("PATH", (tools + ":/bin:/usr/bin").c_str(), 1);  // sleep, for the slow one
        }
        execl(binary, binary, "--theme", theme, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string printed;
    usleep(1500000);  // start-up and the first frames are not idle
    const long wakeups0 = main_thread_wakeups(pid);
    const int readings0 = readings_in(out[0], printed);
    const double start = now_ms();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    const long wakeups1 = main_thread_wakeups(pid);
    const int readings1 = readings_in(out[0], printed);
    const double wall = (now_ms() - start) / 1000.0;
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::remove((tools + "/nvidia-smi").c_str());
    rmdir(tools.c_str());

    double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    double sys = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    std::printf("%s --theme %s idle for %.1f s, source %s: %.2f readings/s   main-thread wake-ups "
                "%.2f/s (%.2f per reading)\n",
                binary, theme, wall, source.c_str(), (readings1 - readings0) / wall, (wakeups1 - wakeups0) / wall,
                readings1 > readings0 ? double(wakeups1 - wakeups0) / (readings1 - readings0) : 0.0);
    std::printf("cpu user %.3f s   sys %.3f s   total %.3f s for the whole run   peak rss %ld kB\n", user,
                sys, user + sys, usage.ru_maxrss);
    return 0;
}
