// The real program with --headless and --metrics: no display, two GPUs from
// the stand-in NVML library, its console, its signals, and its endpoint
// scraped and attacked while readings go on.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "app/metrics/metrics_server.hpp"
#include "tests/metrics/exposition_check.hpp"
#include "tests/metrics/promtool.hpp"
#include "tests/metrics/voltrace_run.hpp"
#include "tests/support/memory.hpp"
#include "tests/support/tcp_client.hpp"
#include "tests/support/xvfb.hpp"

namespace {

using mktest::TwoGpus;
using mktest::VoltraceRun;

// Carries its own line end, since it is passed on as raw header text.
const std::string kOpenMetrics = "Accept: application/openmetrics-text;version=1.0.0,text/plain;q=0.5\r\n";

// Returns an empty string if the file cannot be opened, which the callers' content checks then
// report.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A scratch file name, removed by the destructor.
struct ScratchFile {
    // mkstemp reserves a unique name by creating the file. It is closed and removed at once, so
    // the program under test finds the path free and creates the file itself.
    ScratchFile() {
        char tmpl[] = "/tmp/voltrace-metrics-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        path = tmpl;
        std::remove(path.c_str());
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string path;
};

// For each signal the run must exit with 0, print its summary, leave stderr empty and write the
// shutdown row to its log.
TEST(Headless, RunsWithoutADisplayAndASignalEndsItAsStopDoes) {
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        ScratchFile log;
        // No DISPLAY; with SIGHUP one that names no server, which a run that
        // tried to connect would fail on.
        std::vector<std::string> env;
        if (signo == SIGHUP) env.push_back("DISPLAY=:31999");
        VoltraceRun run({"--headless", "--logging", log.path}, env);
        mktest::ChildProcess& p = run.process();
        ASSERT_TRUE(p.wait_for_output("voltrace: source: NVML (Tesla T4)\n", 20)) << p.out() << p.err();
        // Waiting for a reading first makes the signal arrive while sampling is under way, not
        // during startup.
        ASSERT_TRUE(p.wait_for_output("      1s   42.5W |", 20)) << p.out();
        kill(run.pid(), signo);
        EXPECT_EQ(p.wait_exit(20), 0) << p.err();
        std::size_t summary = p.out().find("voltrace: stopped after ");
        ASSERT_NE(summary, std::string::npos) << p.out();
        // Searched from the summary's position, so the energy line must come after it.
        EXPECT_NE(p.out().find("\nvoltrace: energy ", summary), std::string::npos) << p.out();
        EXPECT_EQ(p.err(), "");
        std::string rows = read_file(log.path);
        EXPECT_NE(rows.find(",voltrace,shutdown,"), std::string::npos) << rows;
    }
}

// A usage error: status 2, the message and the usage on stderr, nothing on stdout.
TEST(Headless, AScreenshotNeedsTheWindow) {
    VoltraceRun run({"--headless", "--screenshot", "shot.png"});
    EXPECT_EQ(run.process().wait_exit(20), 2);
    // rfind with position 0 tests for a prefix, so the rest of the usage text is left open.
    EXPECT_EQ(run.process().err().rfind("error: --screenshot needs the window, not --headless\nusage: voltrace ", 0), 0u)
        << run.process().err();
    EXPECT_EQ(run.process().out(), "");
}

// Scrapes until every GPU has a reading in the body and energy counted (two
// readings of the second, whose energy is integrated); the body then.
mktest::Exposition scrape_until_read(std::uint16_t port, bool om, std::string* body = nullptr) {
    mktest::Exposition e;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        mktest::HttpReply r = mktest::http_request("127.0.0.1", port, "GET", "/metrics", om ? kOpenMetrics : "");
        e = mktest::parse_exposition(r.body, om);
        if (body) *body = r.body;
        // A counter can be served at 0 before any energy is integrated, so presence alone is not
        // enough.
        const mktest::MetricSample* energy = e.sample("voltrace_gpu_energy_joules_total", TwoGpus::second);
        if (e.sample("voltrace_gpu_power_watts", TwoGpus::first) && energy && energy->value > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return e;
}

void expect_fixture_values(const mktest::Exposition& e) {
    for (const std::string& err : e.errors) ADD_FAILURE() << err;
    auto value = [&](const char* name, const char* gpu) {
        const mktest::MetricSample* s = e.sample(name, gpu);
        EXPECT_TRUE(s) << name << " of " << gpu;
        if (s) {
            EXPECT_EQ(s->labels.at("source"), "nvml");
        }
        // -1 lies below every value expected here, so a missing sample also fails the comparison.
        return s ? s->value : -1;
    };
    EXPECT_EQ(value("voltrace_gpu_power_watts", TwoGpus::first), TwoGpus::first_w);
    EXPECT_EQ(value("voltrace_gpu_power_watts", TwoGpus::second), TwoGpus::second_w);
    EXPECT_EQ(value("voltrace_gpu_power_limit_watts", TwoGpus::first), TwoGpus::first_limit_w);
    // The second GPU reports no limit, so the sample must be absent and not 0.
    EXPECT_EQ(e.sample("voltrace_gpu_power_limit_watts", TwoGpus::second), nullptr);
    EXPECT_EQ(value("voltrace_gpu_up", TwoGpus::second), 1);
    EXPECT_EQ(value("voltrace_gpu_asleep", TwoGpus::second), 0);
    EXPECT_GE(value("voltrace_readings_total", TwoGpus::second), 1);
    EXPECT_GT(value("voltrace_gpu_energy_joules_total", TwoGpus::second), 0);
}

TEST(Metrics, ServesTheGpusInBothFormats) {
    // Port 0 lets the system pick a free one, so parallel runs do not collide; metrics_port then
    // gives the number chosen.
    VoltraceRun run({"--headless", "--metrics", "0"});
    std::uint16_t port = run.metrics_port();
    ASSERT_NE(port, 0) << run.process().out() << run.process().err();
    std::string text_body, om_body;
    mktest::Exposition text = scrape_until_read(port, false, &text_body);
    expect_fixture_values(text);
    mktest::Exposition om = scrape_until_read(port, true, &om_body);
    expect_fixture_values(om);
    ASSERT_TRUE(om.family("voltrace_gpu_energy_joules"));
    EXPECT_EQ(om.family("voltrace_gpu_energy_joules")->unit, "joules");

    std::string why, said;
    // Without promtool the test fails instead of skipping, so the outside check of both bodies
    // cannot drop out unnoticed.
    ASSERT_TRUE(mktest::promtool_available(why)) << why;
    EXPECT_EQ(mktest::promtool_lint(text_body, said), 0) << said << text_body;
    EXPECT_EQ(mktest::promtool_parse_openmetrics(om_body, said), 0) << said << om_body;
    // The escaped name, as it stands in the body.
    EXPECT_NE(text_body.find("gpu=\"NVML 1 RTX \\\"Pro\\\" C:\\\\lab\""), std::string::npos) << text_body;
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.process().wait_exit(20), 0);
}

TEST(Metrics, ServesWithAWindowToo) {
    // Declared before the run, so the display outlives the program that uses it.
    mktest::PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    VoltraceRun run({"--metrics", "0"}, {"DISPLAY=" + xvfb.name()});
    std::uint16_t port = run.metrics_port();
    ASSERT_NE(port, 0) << run.process().out() << run.process().err();
    expect_fixture_values(scrape_until_read(port, true));
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.process().wait_exit(20), 0);
}

TEST(Metrics, APortThatCannotBeHadEndsTheRun) {
    MetricsServer holder;
    std::string error;
    // This test process holds the port, and the program is then told to take the same one.
    ASSERT_TRUE(holder.start(ListenAddress{}, [] { return MetricsSnapshot{}; }, "1.0.0", error)) << error;
    std::string port = std::to_string(holder.port());
    VoltraceRun run({"--headless", "--metrics", port});
    EXPECT_EQ(run.process().wait_exit(20), 2);
    // The whole message is compared, including the system's own text for the error.
    EXPECT_EQ(run.process().err(), "error: cannot listen on 127.0.0.1:" + port + ": Address already in use\n");
    EXPECT_EQ(run.process().out(), "");
}

TEST(Metrics, TheDefaultAddressIsTheLoopbackOnly) {
    VoltraceRun run({"--headless", "--metrics", "0"});
    std::uint16_t port = run.metrics_port();
    ASSERT_NE(port, 0);
    EXPECT_EQ(mktest::http_request("127.0.0.1", port).status, 200);
    // Another loopback address reaches a server bound to every address, not this one.
    SocketHandle s = connect_tcp("127.0.0.2", false, port);
    EXPECT_FALSE(s != kNoSocket && wait_connected(s, 20000));
    close_socket(s);
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.process().wait_exit(20), 0);
}

// The hardware's energy counter (file-backed in the stand-in) runs at 42.5 W
// while the test scrapes, then resets to a small value and runs on.
TEST(Metrics, TheEnergyCounterNeverDecreasesAcrossACounterReset) {
    ScratchFile counter;
    // Writes a new file and renames it over the old one, so the program reads either the former
    // value or the new one and not a half-written number. The inner braces close the stream, which
    // flushes it before the rename.
    auto write_mj = [&](long long mj) {
        { std::ofstream(counter.path + ".new") << mj << "\n"; }
        std::rename((counter.path + ".new").c_str(), counter.path.c_str());
    };
    // Must exist before the program starts and makes its first query.
    write_mj(5000000);
    VoltraceRun run({"--headless", "--metrics", "0", "--period", "0.1"},
                    {"NVML_STANDIN_ENERGY_MJ=@" + counter.path});
    std::uint16_t port = run.metrics_port();
    ASSERT_NE(port, 0) << run.process().out() << run.process().err();
    auto begin = std::chrono::steady_clock::now();
    long long base = 5000000;
    bool reset = false;
    std::vector<double> joules;
    double before_reset = 0;
    // Runs until 40 values are in and the reset has happened; the cap of 400 scrapes ends a run
    // that makes no progress.
    for (int scrape = 0; scrape < 400 && (!reset || joules.size() < 40); ++scrape) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        write_mj(base + static_cast<long long>(ms * 42.5));  // W x ms = mJ
        mktest::HttpReply r = mktest::http_request("127.0.0.1", port);
        mktest::Exposition e = mktest::parse_exposition(r.body, false);
        const mktest::MetricSample* s = e.sample("voltrace_gpu_energy_joules_total", TwoGpus::first);
        if (s) joules.push_back(s->value);
        // Waits for 20 values and some counted energy, so the reset has a total it could wrongly
        // lower.
        if (!reset && joules.size() >= 20 && joules.back() > 0) {
            before_reset = joules.back();
            // Subtracting the elapsed part makes the next write start near 1000 mJ. With ms = 1000
            // the base becomes 1000 - 42500 = -41500, and a write at 1020 ms gives -41500 + 43350
            // = 1850 mJ.
            base = 1000 - static_cast<long long>(ms * 42.5);  // the counter drops to about 1 J
            reset = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(reset) << run.process().out();
    // Equal neighbours are allowed, as two scrapes can fall between readings.
    for (std::size_t i = 1; i < joules.size(); ++i) ASSERT_GE(joules[i], joules[i - 1]) << "scrape " << i;
    // Rules out a counter that merely freezes at its old total, which the loop above would accept.
    EXPECT_GT(joules.back(), before_reset) << "counting goes on after the reset";
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.process().wait_exit(20), 0);
}

// The seconds of the console's reading lines from position from on.
std::vector<int> reading_seconds(const std::string& out, std::size_t from) {
    std::vector<int> seconds;
    for (std::size_t at = out.find("W |", from); at != std::string::npos; at = out.find("W |", at + 1)) {
        std::size_t line = out.rfind('\n', at) + 1;
        seconds.push_back(std::atoi(out.c_str() + line));
    }
    return seconds;
}

// Three rounds of a slow client, a crowd of idle connections and malformed requests, during which
// the server has to keep answering, its memory must not grow and the readings must stay on time.
TEST(Metrics, HostileClientsWhileReadingsGoOn) {
    VoltraceRun run({"--headless", "--metrics", "0"});
    std::uint16_t port = run.metrics_port();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(run.wait_readings(2)) << run.process().out();
    // Marks the end of the output so far, so the pace is judged on the later readings alone.
    std::size_t attack_from = run.process().out().size();
    long rss_before = -1;
    // A fixed seed, so every run sends the same junk.
    std::mt19937 rng(22);
    for (int round = 0; round < 3; ++round) {
        // One byte a second, closed by the server at its 5 s.
        SocketHandle slow = connect_tcp("127.0.0.1", false, port);
        std::thread slow_client([&] {
            // 25 bytes at one a second would take about 25 s, far beyond the server's 5 s, so the
            // request cannot be completed.
            const std::string request = "GET /metrics HTTP/1.1\r\n\r\n";
            for (char c : request) {
                if (send_some(slow, &c, 1) != 1) break;
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
        std::vector<SocketHandle> crowd;
        // These connections send nothing and stay open together, to occupy the server's places.
        for (int i = 0; i < 200; ++i) crowd.push_back(connect_tcp("127.0.0.1", false, port));
        std::vector<std::string> hostile = {
            "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n",
            "POST /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
            "GET /metrics/../../etc/passwd HTTP/1.1\r\n\r\n",
        };
        for (int i = 0; i < 10; ++i) {
            std::string junk(rng() % 20000, '\0');
            for (char& ch : junk) ch = static_cast<char>(rng() % 256);
            hostile.push_back(junk);
        }
        for (SocketHandle c : crowd) close_socket(c);  // the places come free as the server sees them go
        for (const std::string& bytes : hostile) {
            SocketHandle s = connect_tcp("127.0.0.1", false, port);
            // The reply is ignored: whatever the server says or does to this connection, the
            // checks after the rounds decide.
            mktest::exchange(s, bytes, 30, true);
            close_socket(s);
        }
        // Reads while the sending thread may still be running, and expects the server to close
        // without a byte sent.
        mktest::Received cut = mktest::read_to_close(slow, 30);
        EXPECT_TRUE(cut.closed);
        EXPECT_EQ(cut.bytes, "") << "the slow client is not answered";
        // Joined before the socket is closed, so the thread cannot send on a handle that has been
        // given up or reused.
        slow_client.join();
        close_socket(slow);
        // The baseline is taken after the first round, so buffers and threads allocated once under
        // load do not count as growth. The limit below then covers the two later rounds.
        if (round == 0) rss_before = run.rss_kb();
    }
    long rss_after = run.rss_kb();
    // Guards against a failed measurement, which would make the difference meaningless.
    ASSERT_GT(rss_before, 0);
    // The program is built as this test is, AddressSanitizer or not.
    if (mktest::kResidentMemoryShowsGrowth) {
        EXPECT_LT(rss_after - rss_before, 2048) << "kB resident, from " << rss_before << " to " << rss_after;
    } else {
        std::printf("resident memory not checked: AddressSanitizer keeps freed memory\n");
    }

    mktest::HttpReply after = mktest::http_request("127.0.0.1", port);
    EXPECT_EQ(after.status, 200);
    expect_fixture_values(mktest::parse_exposition(after.body, false));
    // The readings kept their pace: none of the ticks during the attack was
    // skipped (a late tick shows as a jump of two seconds or more).
    std::vector<int> seconds = reading_seconds(run.process().out(), attack_from);
    // Each round lasts about 5 s because of the slow client, so three rounds leave room for more
    // than ten readings at one a second.
    ASSERT_GE(seconds.size(), 10u) << run.process().out().substr(attack_from);
    // Neighbours may differ by 0 or 1; 7 followed by 9 would mean that a tick was lost.
    for (std::size_t i = 1; i < seconds.size(); ++i) EXPECT_LT(seconds[i] - seconds[i - 1], 2) << seconds[i];
    kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.process().wait_exit(20), 0);
}

}  // namespace
