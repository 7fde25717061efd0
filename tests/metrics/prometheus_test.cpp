// A real Prometheus server scrapes voltrace every second, and its query API
// returns what the two stand-in GPUs draw.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/metrics/prometheus_server.hpp"
#include "tests/metrics/voltrace_run.hpp"

namespace {

using mktest::TwoGpus;

TEST(Prometheus, ScrapesBothGpus) {
    mktest::VoltraceRun run({"--headless", "--metrics", "0"});
    std::uint16_t port = run.metrics_port();
    ASSERT_NE(port, 0) << run.process().out() << run.process().err();

    mktest::PrometheusServer prometheus("127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(prometheus.failure(), "");
    std::vector<mktest::QuerySample> watts;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a safety net only
    std::string health, last_error;
    // Samples appear only after a scrape has been stored, so the query repeats until both GPUs
    // show. A target reported as down ends the wait early, and last_error then explains the
    // failure in the assertion below.
    while (watts.size() < 2 && health != "down" && std::chrono::steady_clock::now() < end) {
        bool ok = false;
        watts = prometheus.query("voltrace_gpu_power_watts", ok);
        health = prometheus.target_health(last_error);
        if (watts.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(watts.size(), 2u) << "target " << health << ": " << last_error << "\n" << prometheus.log();
    std::map<std::string, double> by_gpu;
    for (const mktest::QuerySample& s : watts) {
        EXPECT_EQ(s.labels.at("job"), "voltrace");
        EXPECT_EQ(s.labels.at("source"), "nvml");
        by_gpu[s.labels.at("gpu")] = s.value;
    }
    // operator[] inserts 0 for a name that is absent, so a lost or wrongly unescaped GPU label
    // shows up here as a wrong wattage.
    EXPECT_EQ(by_gpu[TwoGpus::first], TwoGpus::first_w);
    EXPECT_EQ(by_gpu[TwoGpus::second], TwoGpus::second_w);  // its name holds a quote and a backslash

    bool ok = false;
    // A failed query returns an empty vector, so the size checks here and below catch it without
    // looking at ok.
    EXPECT_EQ(prometheus.query("voltrace_gpu_energy_joules_total", ok).size(), 2u);
    std::vector<mktest::QuerySample> limit = prometheus.query("voltrace_gpu_power_limit_watts", ok);
    // Just one of the two GPUs reports a limit; the size is asserted because the next line indexes
    // the vector.
    ASSERT_EQ(limit.size(), 1u);
    EXPECT_EQ(limit[0].value, TwoGpus::first_limit_w);
    EXPECT_EQ(prometheus.target_health(last_error), "up");
    EXPECT_EQ(last_error, "");
    // SIGTERM must lead to an orderly exit with status 0, not to death by the signal.
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.process().wait_exit(20), 0);
}

}  // namespace
