// Prometheus' own tools read both formats: promtool's linter the text
// format, its OpenMetrics parser (through backfilling) the other.
#include <gtest/gtest.h>

#include "app/metrics/exposition.hpp"
#include "tests/metrics/promtool.hpp"

namespace {

class Promtool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!mktest::promtool_available(why)) FAIL() << why;
    }
};

// Every family present, and names that need escaping.
MetricsSnapshot gpus() {
    MetricsSnapshot s;
    s.gpus.push_back({"card1 amdgpu", "hwmon", true, 42.5, 1234.5, 250, false, true, 17});
    s.gpus.push_back({"NVML 0 \"Quadro\" \\\\host\\gpu", "nvml", true, 61, 10, 0, false, true, 4});
    s.gpus.push_back({"nvidia-smi 1", "nvidia-smi", false, 0, 0, 0, true, false, 0});
    return s;
}

TEST_F(Promtool, LintsTheTextFormatClean) {
    std::string said;
    EXPECT_EQ(mktest::promtool_lint(render_metrics(gpus(), MetricsFormat::prometheus_text, "1.0.0"), said), 0)
        << said;
    // The linter does fail on what it should: a counter named without _total.
    EXPECT_NE(mktest::promtool_lint("# HELP x_joules Energy.\n# TYPE x_joules counter\nx_joules 1\n", said), 0);
}

TEST_F(Promtool, ParsesOpenMetrics) {
    std::string said;
    std::string body = render_metrics(gpus(), MetricsFormat::openmetrics, "1.0.0");
    EXPECT_EQ(mktest::promtool_parse_openmetrics(body, said), 0) << said << body;
    // The parser is strict: without # EOF the same body is refused.
    EXPECT_NE(mktest::promtool_parse_openmetrics(body.substr(0, body.size() - 6), said), 0);
}

}  // namespace
