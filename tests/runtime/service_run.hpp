// A program under test that runs the service thread (voltrace, or a small
// program of our own) on a private Xvfb, started in a fresh directory, with
// its log lines watched as they appear.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/x_session.hpp"
#include "x11_win32/mkx.h"

namespace mktest {

using Clock = std::chrono::steady_clock;

inline const std::string kHeader =
    "timestamp,app,event,max_temp_millic,battery_percent,gpu_watts,all_gpus_watts,gpu_energy_wh";

double seconds_since(Clock::time_point t);
std::string read_text(const std::string& path);
std::vector<std::string> lines_of(const std::string& text);
// A whole log row of app with the given event word: plain integers for the
// temperature and the battery, then (voltrace) watts with one decimal and
// watt hours with three, each may be empty; a shutdown row's are all empty.
// The timestamp may carry milliseconds.
bool is_row(const std::string& line, const char* app, const char* event);

class ServiceRun : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs a program in the test's directory with the given arguments.
    void start(const std::string& program, const std::vector<std::string>& args);
    void start(const std::vector<std::string>& args);

    // Exit status, or -1 when the program did not end by itself in time.
    int finish(double timeout_s = 10);
    pid_t pid() const { return app_->pid(); }
    // Standard error of the running program, or of the last one that finished.
    std::string err() const { return app_ ? app_->err() : err_; }
    // The program's window, once it is on the screen.
    Window window(Display* display) const;
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // Polls the log until it has at least n lines; records when each line
    // first appeared (seconds since start). False on timeout.
    bool watch_lines(const std::string& log, std::size_t n, double timeout_s);

    static std::unique_ptr<XSession> session_;  // the display the program runs on, exported
    std::filesystem::path dir_;
    std::unique_ptr<ChildProcess> app_;
    std::string err_;
    Clock::time_point started_;
    double ended_after_ = 0;    // seconds from start to exit
    std::vector<double> seen_;  // seconds from start at which each log line appeared
};

}  // namespace mktest
