// The service thread end to end: the real program on a private Xvfb, its CSV
// log watched while it runs, signals sent to it, its screenshot decoded.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/runtime/service_run.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/libpng_decode.hpp"
#include "tests/support/pixels.hpp"
#include "tests/support/png_read.hpp"
#include "x11_win32/mkx.h"

namespace fs = std::filesystem;
using mktest::Clock;
using mktest::is_row;
using mktest::kHeader;
using mktest::lines_of;
using mktest::read_text;
using mktest::seconds_since;
using ServiceEndToEnd = mktest::ServiceRun;

TEST_F(ServiceEndToEnd, LogsAHeaderAndARowEveryInterval) {
    start({"--logging", "out/run.csv", "--interval", "0.5"});
    const std::string log = file("out/run.csv");
    ASSERT_TRUE(watch_lines(log, 6, 8));  // header and five samples
    kill(pid(), SIGTERM);
    EXPECT_EQ(finish(), 0);
    const std::vector<std::string> lines = lines_of(read_text(log));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], kHeader);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_TRUE(is_row(lines[i], "voltrace", "sample")) << lines[i];
    EXPECT_TRUE(is_row(lines.back(), "voltrace", "shutdown")) << lines.back();
    // Header and first row come together at thread start; then one row per 0.5 s.
    EXPECT_LT(seen_[1] - seen_[0], 0.1);
    // The pace over four intervals is tight; a single gap may stretch or
    // shrink with the machine's load, never by a whole interval.
    EXPECT_NEAR((seen_[5] - seen_[1]) / 4, 0.5, 0.08);
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_GT(seen_[i] - seen_[i - 1], 0.2) << "row " << i;
        EXPECT_LT(seen_[i] - seen_[i - 1], 0.8) << "row " << i;
    }
}

TEST_F(ServiceEndToEnd, ASignalEndsTheWaitAtOnceWithOneShutdownRow) {
    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo == SIGTERM ? "SIGTERM" : "SIGINT");
        const std::string log = file("run.csv");
        fs::remove(log);
        seen_.clear();
        start({"--logging", "run.csv", "--interval", "30"});
        ASSERT_TRUE(watch_lines(log, 2, 8));
        kill(pid(), signo);
        // The next row is 30 s away: an end within finish()'s 10 s is the signal's.
        EXPECT_EQ(finish(), 0);
        const std::vector<std::string> lines = lines_of(read_text(log));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(is_row(lines[1], "voltrace", "sample")) << lines[1];
        EXPECT_TRUE(is_row(lines[2], "voltrace", "shutdown")) << lines[2];
    }
}

TEST_F(ServiceEndToEnd, ASignalBeforeTheSettleTimeEndsTheRunWithoutAScreenshot) {
    start({"--screenshot", "shot.png"});
    // Once the window is up the program is running and far from its 2 s settle.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(window(display), 0u) << err();
    XCloseDisplay(display);
    ASSERT_LT(seconds_since(started_), 1.8) << "the window came too late to signal before the settle";
    const Clock::time_point sent = Clock::now();
    kill(pid(), SIGTERM);
    EXPECT_EQ(finish(), 0);
    EXPECT_LT(seconds_since(sent), 0.5);
    EXPECT_FALSE(fs::exists(file("shot.png")));
}

TEST_F(ServiceEndToEnd, AfterAStallOneRowAndNoBurst) {
    start({"--logging", "run.csv", "--interval", "0.5"});
    const std::string log = file("run.csv");
    ASSERT_TRUE(watch_lines(log, 3, 8));
    kill(pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // four intervals missed
    const std::size_t before = lines_of(read_text(log)).size();
    kill(pid(), SIGCONT);
    ASSERT_TRUE(watch_lines(log, before + 1, 5)) << "no overdue row";
    // The next regular row is due 0.5 s after the overdue one: a burst would come sooner.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t after = lines_of(read_text(log)).size();
    kill(pid(), SIGTERM);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(after - before, 1u) << "the overdue row only, then the regular pace";
}

TEST_F(ServiceEndToEnd, RefusesALogWithAnotherHeaderAndLeavesItAlone) {
    const std::string old = "time,value\n1,2\n";
    std::ofstream(file("run.csv"), std::ios::binary) << old;
    start({"--logging", "run.csv"});
    EXPECT_EQ(finish(), 2);
    EXPECT_EQ(read_text(file("run.csv")), old);
    EXPECT_NE(err().find("error: logging file run.csv exists with different header 'time,value', expected '" +
                         kHeader + "'; refusing to append/truncate\n"),
              std::string::npos)
        << err();
}

TEST_F(ServiceEndToEnd, ScreenshotMatchesTheWindowAndEndsTheRun) {
    start({"--screenshot", "shots/shot.png", "--theme", "github-light"});
    // Our own picture of the window while it runs, to compare with the file.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window found = window(display);
    ASSERT_NE(found, 0u) << "no voltrace window";
    // The last picture before the window goes away: the state the capture saw.
    mktest::Pixels last;
    while (app_->wait_exit(0) == -1 && !app_->signal()) {
        mktest::Pixels p = mktest::read_pixels(display, found, 0, 0, 960, 680);
        if (p.empty()) break;
        last = std::move(p);
    }
    ASSERT_FALSE(last.empty());
    std::vector<std::uint8_t> live;
    for (std::uint32_t p : last.px)
        live.insert(live.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p)});
    XCloseDisplay(display);

    EXPECT_EQ(finish(), 0);
    EXPECT_GT(ended_after_, 1.9);
    EXPECT_LT(ended_after_, 4.0);
    EXPECT_NE(err().find("screenshot written to shots/shot.png\n"), std::string::npos) << err();
    const mktest::PngFile png = mktest::read_png(file("shots/shot.png"));
    ASSERT_EQ(png.problem, "");
    ASSERT_EQ(png.width, 960u);
    ASSERT_EQ(png.height, 680u);
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 960 + x) * 3;
        return (png.rgb[i] << 16) | (png.rgb[i + 1] << 8) | png.rgb[i + 2];
    };
    // Corners the layout leaves to the theme's white background.
    EXPECT_EQ(at(5, 5), 0xFFFFFF);
    EXPECT_EQ(at(950, 670), 0xFFFFFF);
    EXPECT_EQ(at(950, 20), 0xFFFFFF);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < live.size(); i += 3)
        differing += live[i] != png.rgb[i] || live[i + 1] != png.rgb[i + 1] || live[i + 2] != png.rgb[i + 2];
    EXPECT_EQ(differing, 0u) << "pixels differ between the file and the window";
    // The reference decoder reads the same pixels from a compressed file.
    std::uint32_t width = 0, height = 0;
    EXPECT_TRUE(mktest::libpng_decode(file("shots/shot.png"), width, height) == live)
        << "libpng's picture differs from the window";
    EXPECT_LT(png.file_size, 100'000u);
}

TEST_F(ServiceEndToEnd, QuietSilencesTheMessage) {
    start({"--screenshot", "shot.png", "--quiet"});
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(err().find("screenshot written"), std::string::npos) << err();
    EXPECT_EQ(mktest::read_png(file("shot.png")).problem, "");
}

TEST_F(ServiceEndToEnd, ScreenshotComesBeforeTheSampleDueWithIt) {
    start({"--screenshot", "shot.png", "--logging", "run.csv", "--interval", "1"});
    EXPECT_EQ(finish(), 0);
    const std::vector<std::string> lines = lines_of(read_text(file("run.csv")));
    ASSERT_EQ(lines.size(), 4u) << "header, samples at 0 s and 1 s, shutdown";
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_TRUE(is_row(lines[1], "voltrace", "sample"));
    EXPECT_TRUE(is_row(lines[2], "voltrace", "sample"));
    EXPECT_TRUE(is_row(lines[3], "voltrace", "shutdown"));
}

TEST_F(ServiceEndToEnd, UnwritableScreenshotFailsWithStatusOne) {
    fs::create_directories(dir_ / "taken");
    start({"--screenshot", "taken"});
    EXPECT_EQ(finish(), 1);
    EXPECT_NE(err().find("error: cannot write screenshot taken: not a regular file (directory)\n"), std::string::npos) << err();
}

TEST_F(ServiceEndToEnd, ABlackWindowIsRetriedThenRefused) {
    start(MK_BLACK_WINDOW_BIN, {"white", "--screenshot", "white.png"});
    ASSERT_EQ(finish(), 0) << err();
    const double one_capture = ended_after_;
    EXPECT_EQ(mktest::read_png(file("white.png")).problem, "");

    start(MK_BLACK_WINDOW_BIN, {"--screenshot", "black.png", "--logging", "run.csv"});
    EXPECT_EQ(finish(), 1);
    EXPECT_NE(err().find("error: screenshot is solid black after retries\n"), std::string::npos) << err();
    EXPECT_FALSE(fs::exists(file("black.png")));
    // Two more captures, each after a 300 ms settle.
    EXPECT_GT(ended_after_ - one_capture, 0.5);
    EXPECT_LT(ended_after_ - one_capture, 0.9);
    const std::vector<std::string> lines = lines_of(read_text(file("run.csv")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(is_row(lines[2], "mk_black_window", "shutdown")) << lines[2];
}

// voltrace ends every run itself: without a service thread too, a signal
// ends it as Stop does, with status 0.
TEST_F(ServiceEndToEnd, WithoutLoggingOrScreenshotASignalStillEndsTheRunCleanly) {
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        start({});
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ASSERT_NE(window(display), 0u) << err();  // running, its handlers in place
        XCloseDisplay(display);
        kill(pid(), signo);
        EXPECT_EQ(finish(5), 0) << err();
    }
}
