// The voltrace binary left alone on a private Xvfb with no power source: the
// CPU time it uses and its peak resident memory (getrusage of the child).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/app_bench_window.hpp"
#include "tests/support/xvfb.hpp"

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    mktest::PrivateXvfb xvfb(24, 1280, 1024);
    if (!xvfb.ok()) {
        std::printf("no private Xvfb\n");
        return 1;
    }
    int out[2];
    if (pipe(out) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("DISPLAY", xvfb.name().c_str(), 1);
        // A PATH without nvidia-smi; /bin/sh itself is found by its full path.
        setenv("PATH", "/nonexistent", 1);
        execl(VOLTRACE_BIN, VOLTRACE_BIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    double start = now_ms();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double wall = (now_ms() - start) / 1000.0;

    char first[256] = "";
    FILE* child_out = fdopen(out[0], "r");
    if (child_out && !std::fgets(first, sizeof first, child_out)) first[0] = '\0';
    double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    double sys = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    std::printf("voltrace idle for %.1f s: %s", wall, first[0] ? first : "(no output)\n");
    std::printf("cpu user %.3f s   sys %.3f s   total %.3f s (%.2f%% of one core)   peak rss %ld kB\n",
                user, sys, user + sys, 100.0 * (user + sys) / wall, usage.ru_maxrss);
    return 0;
}
