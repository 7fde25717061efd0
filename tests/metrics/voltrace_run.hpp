// The real voltrace program for the metrics tests (Linux): two GPUs from the
// stand-in NVML library, no DISPLAY unless the test gives one, its console
// read as it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace mktest {

// The two GPUs' names and readings, as the fixture makes them.
struct TwoGpus {
    static constexpr const char* first = "NVML 0 Tesla T4";
    static constexpr double first_w = 42.5;
    static constexpr double first_limit_w = 70;
    // A quote and a backslash, which the exposition escapes.
    static constexpr const char* second = "NVML 1 RTX \"Pro\" C:\\lab";
    static constexpr double second_w = 61.25;
};

class VoltraceRun {
public:
    // args after the program; env entries as ChildProcess takes them, after
    // the fixture's own (so a test may replace one).
    explicit VoltraceRun(std::vector<std::string> args, std::vector<std::string> env = {});

    ChildProcess& process() { return *child_; }
    pid_t pid() const { return child_->pid(); }
    // The port of "voltrace: metrics on http://ADDRESS:PORT/metrics"; 0 when
    // that line did not come within timeout seconds.
    std::uint16_t metrics_port(const std::string& address = "127.0.0.1", double timeout = 20);
    // Console lines of readings so far.
    int readings();
    bool wait_readings(int count, double timeout = 20);
    // Resident memory, kilobytes (VmRSS); -1 once the process is gone.
    long rss_kb() const;

private:
    std::unique_ptr<ChildProcess> child_;
};

}  // namespace mktest
