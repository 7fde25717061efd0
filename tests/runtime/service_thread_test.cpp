// The service thread inside one process, on every platform: each case runs in
// a child process (a death test), because the thread ends its process.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mosskit/runtime/options.hpp"
#include "mosskit/runtime/service.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDirVariable = "MK_SERVICE_THREAD_TEST_DIR";

class ServiceThread : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The death test's child runs this again in a new process: it finds
        // the parent's directory in the environment it inherited.
        if (const char* inherited = std::getenv(kDirVariable)) {
            dir_ = inherited;
        } else {
            dir_ = fs::temp_directory_path() / ("mk_thread_" + std::to_string(std::random_device{}()));
            const std::string dir = dir_.string();
#if defined(_WIN32)
            _putenv_s(kDirVariable, dir.c_str());
#else
            setenv(kDirVariable, dir.c_str(), 1);
#endif
        }
        fs::create_directories(dir_);
        log_ = (dir_ / "run.csv").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> log_lines() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void expect_signal_ends_wait(int signo);

    fs::path dir_;
    std::string log_;
};

// What an application does before its window exists: parse, then start the
// service (no display is needed without a screenshot).
void start_logging(const std::string& log, const char* interval) {
    static MkOptions opts;
    std::vector<std::string> args{"prog", "--logging", log, "--interval", interval};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    if (mk_options_parse(static_cast<int>(argv.size()), argv.data(), "prog", "1", nullptr, {},
                         {"max_temp_millic", "battery_percent"}, opts) != 0)
        std::_Exit(9);
    mk_start_common(nullptr, 0);
}

// Waits for the log to have n lines, for up to 20 s (a loaded machine's Wine
// may start the service thread slowly); exits with 8 when it never does.
void wait_for_lines(const std::string& log, std::size_t n) {
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in(log);
        std::size_t have = 0;
        for (std::string line; std::getline(in, line);) ++have;
        if (have >= n) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::_Exit(8);
}

}  // namespace

// One death test per test: the child re-runs the test body up to its own.
void ServiceThread::expect_signal_ends_wait(int signo) {
    EXPECT_EXIT(
        {
            start_logging(log_, "30");
            wait_for_lines(log_, 2);
            std::raise(signo);
            // The thread must end the process at once: this bound only has to
            // lie well inside the 30 s that a thread missing the signal would wait.
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "timestamp,app,event,max_temp_millic,battery_percent");
    EXPECT_NE(lines[1].find(",prog,sample,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",prog,shutdown,,"), std::string::npos) << lines[2];
}

TEST_F(ServiceThread, SigtermEndsALongWaitWithinMoments) { expect_signal_ends_wait(SIGTERM); }
TEST_F(ServiceThread, SigintEndsALongWaitWithinMoments) { expect_signal_ends_wait(SIGINT); }

TEST_F(ServiceThread, ANormalExitWritesExactlyOneShutdownRow) {
    EXPECT_EXIT(
        {
            start_logging(log_, "0.2");
            wait_for_lines(log_, 3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 4u);
    std::size_t shutdowns = 0;
    for (const std::string& line : lines) shutdowns += line.find(",shutdown,") != std::string::npos;
    EXPECT_EQ(shutdowns, 1u);
    EXPECT_NE(lines.back().find(",prog,shutdown,,"), std::string::npos) << lines.back();
}

// 1e-320 s vanishes against any elapsed time: without the 1 ms floor the
// thread spun and wrote tens of rows per millisecond.
TEST_F(ServiceThread, AnIntervalTooSmallToMeetIsClampedToOneMillisecond) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            start_logging(log_, "1e-320");
            // Clamped to 1 ms, ten rows take about 10 ms; a stopped service
            // never writes them, and the bound is only a safety net.
            for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                 log_lines().size() < 11 && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's whole life, an upper bound of its logging time.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const std::size_t rows = log_lines().size() - 2;  // without header and shutdown row
    EXPECT_LE(static_cast<double>(rows), ms * 1.05 + 5) << rows << " rows in " << ms << " ms";
    EXPECT_GE(rows, 10u) << "clamped, not stopped";
}

TEST_F(ServiceThread, AnUnopenableLogEndsTheProcessWithStatusTwo) {
    fs::create_directories(dir_ / "run.csv");  // a directory where the file should be
    EXPECT_EXIT(start_logging(log_, "5"), ::testing::ExitedWithCode(2), "error: cannot open logging file ");
}
