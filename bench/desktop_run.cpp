#include "bench/desktop_run.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

Program parse_program(const std::string& spec) {
    Program p;
    std::size_t eq = spec.find('=');
    p.label = eq == std::string::npos ? spec : spec.substr(0, eq);
    std::istringstream words(eq == std::string::npos ? spec : spec.substr(eq + 1));
    for (std::string w; words >> w;) p.argv.push_back(w);
    return p;
}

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
                       const std::vector<std::string>& env) {
    int out[2], ready[2];
    if (pipe(out) != 0) return;
    if (pipe(ready) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    // The shell tells the fixture is ready on descriptor 3, then becomes the program.
    std::string script = "printf x >&3 && exec 3>&- && exec \"$0\" \"$@\"";
    if (!setup.empty()) script = "mount -t tmpfs none /sys/class && { " + setup + "; } && " + script;
    std::vector<std::string> args;
    if (!setup.empty()) args = {"unshare", "--mount"};
    args.insert(args.end(), {"/bin/sh", "-c", script});
    args.insert(args.end(), argv.begin(), argv.end());
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        dup2(out[1], 1);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        dup2(ready[1], 3);
        close_range(4, ~0u, 0);
        setenv("DISPLAY", display.c_str(), 1);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> a;
        for (const std::string& s : args) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    close(out[1]);
    close(ready[1]);
    out_fd_ = out[0];
    ready_fd_ = ready[0];
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
}

DesktopRun::~DesktopRun() {
    if (pid_ > 0) {
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(20000);
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (ready_fd_ >= 0) close(ready_fd_);
}

bool DesktopRun::wait_exec(double timeout_s) {
    if (ready_fd_ < 0) return false;
    pollfd p{ready_fd_, POLLIN, 0};
    char c;
    if (poll(&p, 1, static_cast<int>(timeout_s * 1000)) <= 0 || read(ready_fd_, &c, 1) != 1) return false;
    exec_ms_ = steady_ms();
    return true;
}

void DesktopRun::read_output(int timeout_ms) {
    pollfd p{out_fd_, POLLIN, 0};
    if (out_fd_ < 0 || poll(&p, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    for (ssize_t n; (n = read(out_fd_, buffer, sizeof buffer)) > 0;) out_.append(buffer, static_cast<std::size_t>(n));
}

const std::string& DesktopRun::output() {
    read_output(0);
    return out_;
}

int DesktopRun::lines_with(const std::string& text) {
    read_output(0);
    int count = 0;
    for (std::size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + text.size())) ++count;
    return count;
}

bool DesktopRun::wait_lines(const std::string& text, int count, double timeout_s) {
    const double end = steady_ms() + timeout_s * 1000;
    while (lines_with(text) < count) {
        if (steady_ms() > end || waitpid(pid_, nullptr, WNOHANG) != 0) return false;
        read_output(50);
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
        if (stat >> on_cpu) ns += on_cpu;
    }
    closedir(dir);
    return ns / 1e6;
}

double steady_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
