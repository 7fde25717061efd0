// Prometheus' own tools read both formats: promtool's linter the text
// format, its OpenMetrics parser (through backfilling) the other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/metrics/exposition.hpp"

namespace {

namespace fs = std::filesystem;

class Promtool : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("promtool --version >/dev/null 2>&1") != 0)
            FAIL() << "promtool not found: scripts/deps.sh test installs Debian's prometheus";
        char tmpl[] = "/tmp/voltrace-promtool-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // promtool check metrics on the body: its status and what it said.
    int lint(const std::string& body, std::string& said) {
        write("body.prom", body);
        return run("promtool check metrics < " + (dir_ / "body.prom").string(), said);
    }
    // The body through promtool's OpenMetrics parser. Backfilling needs a
    // timestamp on every sample; nothing else is changed.
    int parse_openmetrics(const std::string& body, std::string& said) {
        std::istringstream in(body);
        std::string line, stamped;
        while (std::getline(in, line)) stamped += line + (line[0] == '#' ? "" : " 1700000000") + "\n";
        write("body.om", stamped);
        fs::remove_all(dir_ / "blocks");
        return run("promtool tsdb create-blocks-from openmetrics " + (dir_ / "body.om").string() + " " +
                       (dir_ / "blocks").string(),
                   said);
    }

private:
    void write(const char* name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
    int run(const std::string& command, std::string& said) {
        std::string out = (dir_ / "said.txt").string();
        int status = std::system((command + " >" + out + " 2>&1").c_str());
        std::ifstream f(out);
        said.assign(std::istreambuf_iterator<char>(f), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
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
    EXPECT_EQ(lint(render_metrics(gpus(), MetricsFormat::prometheus_text, "1.0.0"), said), 0) << said;
    // The linter does fail on what it should: a counter named without _total.
    EXPECT_NE(lint("# HELP x_joules Energy.\n# TYPE x_joules counter\nx_joules 1\n", said), 0);
}

TEST_F(Promtool, ParsesOpenMetrics) {
    std::string said;
    std::string body = render_metrics(gpus(), MetricsFormat::openmetrics, "1.0.0");
    EXPECT_EQ(parse_openmetrics(body, said), 0) << said << body;
    // The parser is strict: without # EOF the same body is refused.
    EXPECT_NE(parse_openmetrics(body.substr(0, body.size() - 6), said), 0);
}

}  // namespace
