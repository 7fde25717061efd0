/*
 * Runs voltrace under a fixed two-GPU environment and judges it from outside, through its console
 * text and its /proc entry. The constructor makes the one child that the other methods query. The
 * port and the reading count are parsed from the output gathered so far, so waiting means pumping
 * that output until enough has come or time runs out.
 */
#include "tests/metrics/voltrace_run.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace mktest {

VoltraceRun::VoltraceRun(std::vector<std::string> args, std::vector<std::string> env) {
    std::string lib = NVML_STANDIN_LIB;
    std::vector<std::string> fixture = {
        "DISPLAY",  // removed: a test that wants a window gives one
        "LD_LIBRARY_PATH=" + lib.substr(0, lib.rfind('/')),
        "NVML_STANDIN_COUNT=2",
        "NVML_STANDIN_NAME=Tesla T4",
        "NVML_STANDIN_POWER_MW=42500",
        "NVML_STANDIN_LIMIT_MW=70000",
        "NVML_STANDIN_NAME_1=RTX \"Pro\" C:\\lab",
        "NVML_STANDIN_POWER_MW_1=61250",
        "NVML_STANDIN_LIMIT_MW_1=",  // its limit is not known
        "PATH=/nonexistent",         // no nvidia-smi to fall back to
    };
    fixture.insert(fixture.end(), env.begin(), env.end());
    args.insert(args.begin(), VOLTRACE_BIN);
    child_ = std::make_unique<ChildProcess>(args, fixture);
}

std::uint16_t VoltraceRun::metrics_port(const std::string& address, double timeout) {
    const std::string prefix = "voltrace: metrics on http://" + address + ":";
    if (!child_->wait_for_output(prefix, timeout)) return 0;
    const std::string& out = child_->out();
    // atoi stops at the first non-digit, so "9400/metrics" after the prefix gives 9400.
    return static_cast<std::uint16_t>(std::atoi(out.c_str() + out.find(prefix) + prefix.size()));
}

int VoltraceRun::readings() {
    const std::string& out = child_->out();
    int n = 0;
    for (std::size_t at = out.find("W |"); at != std::string::npos; at = out.find("W |", at + 1)) ++n;
    return n;
}

bool VoltraceRun::wait_readings(int count, double timeout) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (readings() < count) {
        // Tested only after a count falls short, so readings already there succeed even with a
        // zero timeout.
        if (std::chrono::steady_clock::now() > end) return false;
        child_->pump(0.02);
    }
    return true;
}

long VoltraceRun::rss_kb() const {
    std::ifstream status("/proc/" + std::to_string(child_->pid()) + "/status");
    // Goes word by word: "VmRSS: 5120 kB" gives 5120, and a file that cannot be opened ends the
    // loop at once.
    for (std::string key; status >> key;) {
        if (key == "VmRSS:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

}  // namespace mktest
