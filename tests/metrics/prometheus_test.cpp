// A real Prometheus server scrapes the endpoint every second and its query
// API returns what the GPUs' state says.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/metrics/metrics_server.hpp"
#include "tests/metrics/prometheus_server.hpp"

namespace {

const std::string kQuoted = "NVML 0 \"Big\" C:\\GPU";

TEST(Prometheus, ScrapesBothGpus) {
    MetricsSnapshot state;
    state.gpus.push_back({"card1 amdgpu", "hwmon", true, 42.5, 1234.5, 250, false, true, 17});
    state.gpus.push_back({kQuoted, "nvml", true, 61.25, 10, 0, false, true, 4});
    ListenAddress address;
    MetricsServer server;
    std::string error;
    ASSERT_TRUE(server.start(address, [&] { return state; }, "1.0.0", error)) << error;

    mktest::PrometheusServer prometheus("127.0.0.1:" + std::to_string(server.port()));
    ASSERT_EQ(prometheus.failure(), "");
    std::vector<mktest::QuerySample> watts;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a safety net only
    std::string health, last_error;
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
        by_gpu[s.labels.at("gpu")] = s.value;
    }
    EXPECT_EQ(by_gpu["card1 amdgpu"], 42.5);
    EXPECT_EQ(by_gpu[kQuoted], 61.25);

    bool ok = false;
    std::vector<mktest::QuerySample> energy = prometheus.query("voltrace_gpu_energy_joules_total", ok);
    ASSERT_EQ(energy.size(), 2u);
    EXPECT_EQ(prometheus.target_health(last_error), "up");
    EXPECT_EQ(last_error, "");
}

}  // namespace
