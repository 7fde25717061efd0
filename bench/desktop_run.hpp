// What the whole-program benchmarks share (Linux): a desktop program started
// in a mount namespace of its own whose /sys/class is a tmpfs holding a GPU
// fixture, on a given X display, its standard output collected; the CPU time
// of a process with all its threads; the fixture's shell commands.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/child_process.hpp"

namespace bench {

// A program under measurement, as "label=command arg..." on a command line.
struct Program {
    std::string label;
    std::vector<std::string> argv;
};

// "label=path arg..." split at '=' and then at spaces.
Program parse_program(const std::string& spec);

// The voltrace binaries named from argv[first] on, or the one built beside
// the benchmark (VOLTRACE_BIN) when none is; false, with the reason printed,
// when the private /sys/class cannot be had (not root).
bool voltrace_programs(int argc, char** argv, int first, std::vector<Program>& out);

// Shell commands that fill a tmpfs /sys/class with cards DRM cards, each an
// amdgpu with a power file (microwatts), a power cap and an awake device.
std::string gpu_cards_setup(int cards);
// The power file of card 0 in that fixture.
std::string card0_power_file();

// One program run: started by the constructor, killed by the destructor.
class DesktopRun {
public:
    // setup: shell commands run inside the private /sys/class first (empty:
    // no private /sys/class). env: "NAME=value" entries added.
    DesktopRun(const std::vector<std::string>& argv, const std::string& display, const std::string& setup,
               const std::vector<std::string>& env = {});

    // Waits until the fixture is set up and the program itself is about to be
    // executed; false when that did not happen in timeout seconds. The time
    // of that moment on the steady clock is exec_ms().
    bool wait_exec(double timeout_s);
    double exec_ms() const { return exec_ms_; }
    pid_t pid() const { return child_.pid(); }
    // Standard output so far.
    const std::string& out() { return child_.out(); }
    // Lines of standard output so far that hold text.
    int lines_with(const std::string& text);
    // Waits until lines_with(text) reaches count; false after timeout seconds.
    bool wait_lines(const std::string& text, int count, double timeout_s);

private:
    mktest::ChildProcess child_;
    double exec_ms_ = 0;
};

// Milliseconds that all threads of a process have run on a CPU so far
// (the scheduler's own nanosecond account); -1 when the process is gone.
double cpu_ms(pid_t pid);

// Milliseconds on the steady clock.
double steady_ms();

double median_of(std::vector<double> v);

}  // namespace bench
