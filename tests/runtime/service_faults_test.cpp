// voltrace under faults and hostile input, end to end on a private Xvfb: a
// disk that fills (a tmpfs of 8 KiB in this test's own mount namespace),
// special files as the log, an interval too small to meet, two instances on
// one new log, the descriptors a child process sees, SIGHUP and a closed
// standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/runtime/service_run.hpp"
#include "tests/support/child_process.hpp"

namespace fs = std::filesystem;
using mktest::Clock;
using mktest::is_row;
using mktest::kHeader;
using mktest::lines_of;
using mktest::read_text;
using mktest::seconds_since;

namespace {

constexpr std::size_t kPage = 4096;  // tmpfs counts its size in pages

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every line whole: the text ends with a line end, the first line is the
// header and every other line a complete row.
void expect_whole_rows(const std::string& text) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "a cut last row";
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_EQ(lines[0], kHeader);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(is_row(lines[i], "voltrace", "sample") || is_row(lines[i], "voltrace", "shutdown"))
            << "line " << i << ": " << lines[i];
}

// Waits until get() holds text or timeout_s seconds pass.
template <class Get>
bool wait_for_text(Get get, const std::string& text, double timeout_s) {
    const auto until = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (Clock::now() < until) {
        if (get().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class ServiceFaults : public mktest::ServiceRun {
protected:
    // The whole test program gets a mount namespace of its own, so its tiny
    // file systems are seen by it and its children only.
    static void SetUpTestSuite() {
        if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            private_mounts_ = true;
        ServiceRun::SetUpTestSuite();
    }

    void TearDown() override {
        app_.reset();  // before its file system goes
        if (small_mounted_) umount2(file("small").c_str(), MNT_DETACH);
        ServiceRun::TearDown();
    }

    // A tmpfs of two pages at "small", filled_pages of them taken by a filler.
    // Skips the test where no private mounts can be had; callers return then.
    void small_disk(std::size_t filled_pages) {
        if (!private_mounts_) GTEST_SKIP() << "needs root for a private mount namespace and a tmpfs";
        fs::create_directories(file("small"));
        ASSERT_EQ(mount("tmpfs", file("small").c_str(), "tmpfs", 0, "size=8k"), 0) << std::strerror(errno);
        small_mounted_ = true;
        if (filled_pages > 0)
            std::ofstream(file("small/filler"), std::ios::binary) << std::string(filled_pages * kPage, 'x');
    }

    // A directory first on PATH whose nvidia-smi lists its descriptors into
    // "fds.txt" and answers 42.0 W.
    void fake_nvidia_smi() {
        fs::create_directories(file("bin"));
        fs::create_symlink(MK_FD_LISTER_BIN, file("bin/nvidia-smi"));
        setenv("PATH", (file("bin") + ":" + old_path_).c_str(), 1);
        setenv("MK_FD_LIST", file("fds.txt").c_str(), 1);
    }
    // Asks voltrace's window to close, as a window manager does.
    bool close_window() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        const Window w = window(display);
        if (w) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            XSendEvent(display, w, False, NoEventMask, &e);
            XSync(display, False);
        }
        XCloseDisplay(display);
        return w != 0;
    }
    void SetUp() override {
        ServiceRun::SetUp();
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    }
    ~ServiceFaults() override {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("MK_FD_LIST");
    }

    static inline bool private_mounts_ = false;
    bool small_mounted_ = false;
    std::string old_path_;
};

}  // namespace

// Ended by a signal (the service thread) and by closing the window (main).
TEST_F(ServiceFaults, ADiskThatFillsDuringTheRunKeepsWholeRowsAndEndsWithStatusTwo) {
    small_disk(1);  // one page left for the log: about 80 rows
    if (IsSkipped() || HasFatalFailure()) return;
    for (const bool by_signal : {true, false}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "window closed");
        fs::remove(file("small/run.csv"));
        start({"--logging", "small/run.csv", "--interval", "0.01"});
        const std::string message = "voltrace: cannot write log small/run.csv: No space left on device\n";
        ASSERT_TRUE(wait_for_text([&] { return err(); }, message, 10)) << err();
        // The window goes on without the log.
        EXPECT_EQ(app_->wait_exit(0), -1) << "the run ended with the log";
        const std::string log = read_text(file("small/run.csv"));
        if (by_signal)
            kill(pid(), SIGTERM);
        else
            ASSERT_TRUE(close_window());
        EXPECT_EQ(finish(), 2);
        EXPECT_EQ(count_of(err(), "cannot write log"), 1u) << err();
        expect_whole_rows(log);
        EXPECT_GT(lines_of(log).size(), 20u);
        EXPECT_EQ(read_text(file("small/run.csv")), log) << "nothing written after the failure";
    }
}

TEST_F(ServiceFaults, AFullDiskRefusesTheLogAtStartAndLeavesNothingBehind) {
    small_disk(2);
    if (IsSkipped() || HasFatalFailure()) return;
    std::ofstream(file("small/empty.csv"));  // an existing empty log stays empty
    for (const char* path : {"small/new/run.csv", "small/empty.csv"}) {
        SCOPED_TRACE(path);
        start({"--logging", path});
        EXPECT_EQ(finish(), 2);
        EXPECT_NE(err().find(std::string("error: cannot write log ") + path + ": No space left on device\n"),
                  std::string::npos)
            << err();
    }
    EXPECT_FALSE(fs::exists(file("small/new")));
    EXPECT_TRUE(fs::exists(file("small/empty.csv")));
    EXPECT_EQ(fs::file_size(file("small/empty.csv")), 0u);
}

TEST_F(ServiceFaults, AScreenshotOnAFullDiskLeavesNoFileAndTellsWhy) {
    small_disk(1);  // the capture is far larger than the page left
    if (IsSkipped() || HasFatalFailure()) return;
    std::ofstream(file("small/old.png"), std::ios::binary) << "old";
    for (const char* path : {"small/shot.png", "small/old.png"}) {
        SCOPED_TRACE(path);
        start({"--screenshot", path});
        EXPECT_EQ(finish(), 1);
        EXPECT_NE(err().find(std::string("error: cannot write screenshot ") + path + ": No space left on device\n"),
                  std::string::npos)
            << err();
    }
    EXPECT_FALSE(fs::exists(file("small/shot.png")));
    EXPECT_EQ(read_text(file("small/old.png")), "old") << "a failed capture must not touch the old file";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(file("small"))) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "old.png"})) << "no temporary file left";
}

TEST_F(ServiceFaults, SpecialFilesAsTheLogAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", file("sock").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    struct Case {
        std::string path, kind;
    };
    const Case cases[] = {{"fifo", "FIFO"}, {"sock", "socket"}, {"/dev/full", "character device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        start({"--logging", c.path});
        // A FIFO opened to wait for a writer would outlast finish()'s 5 s.
        EXPECT_EQ(finish(5), 2);
        EXPECT_NE(err().find("error: cannot open logging file " + c.path + ": not a regular file (" + c.kind + ")\n"),
                  std::string::npos)
            << err();
        EXPECT_EQ(err().find("header"), std::string::npos) << err();
    }
    close(sock);
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(ServiceFaults, AnIntervalTooSmallToMeetWritesAtMostARowPerMillisecond) {
    start({"--logging", "run.csv", "--interval", "1e-320"});
    ASSERT_TRUE(watch_lines(file("run.csv"), 200, 8)) << "logging stalled instead of being clamped";
    kill(pid(), SIGSTOP);  // freeze the count at a known moment
    const std::size_t rows = lines_of(read_text(file("run.csv"))).size() - 1;
    // The program started after started_, so it has run less than this; a
    // busy machine only makes it write fewer rows.
    const double ms_frozen = seconds_since(started_) * 1000.0;
    kill(pid(), SIGCONT);
    kill(pid(), SIGTERM);
    EXPECT_EQ(finish(), 0);
    // One row at once, one a millisecond after, and one perhaps half written.
    EXPECT_LE(static_cast<double>(rows), ms_frozen + 2) << rows << " rows in " << ms_frozen << " ms";
}

TEST_F(ServiceFaults, TwoInstancesStartedTogetherOnANewLogWriteOneHeader) {
    constexpr int kTrials = 12;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string log = file("race" + std::to_string(trial) + ".csv");
        const std::vector<std::string> argv{MK_VOLTRACE_BIN, "--logging", log, "--interval", "30"};
        mktest::ChildProcess first(argv, {}, dir_.string()), second(argv, {}, dir_.string());
        const bool both = watch_lines(log, 3, 10);  // one header and two first rows
        for (mktest::ChildProcess* p : {&first, &second}) {
            kill(p->pid(), SIGTERM);
            EXPECT_EQ(p->wait_exit(10), 0) << p->err();
        }
        ASSERT_TRUE(both) << read_text(log);
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, kHeader), 1u) << text;
        expect_whole_rows(text);
    }
}

TEST_F(ServiceFaults, AChildSeesNoDescriptorOfVoltraceBeyondStandardOnes) {
    fake_nvidia_smi();
    start({"--logging", "run.csv", "--interval", "0.05"});
    // The first run happens at start-up; wait for a later one, made while the
    // log, the wake-up pipe and the display connection are all open.
    ASSERT_TRUE(watch_lines(file("run.csv"), 3, 10));
    fs::remove(file("fds.txt"));
    ASSERT_TRUE(wait_for_text([&] { return read_text(file("fds.txt")); }, "0 ", 10)) << "nvidia-smi did not run";
    const std::string fds = read_text(file("fds.txt"));
    kill(pid(), SIGTERM);
    EXPECT_EQ(finish(), 0);
    for (const std::string& line : lines_of(fds)) {
        const int fd = std::atoi(line.c_str());
        EXPECT_LE(fd, 2) << "inherited: " << line;
    }
}

TEST_F(ServiceFaults, SighupEndsTheRunWithTheShutdownRow) {
    start({"--logging", "run.csv", "--interval", "30"});
    ASSERT_TRUE(watch_lines(file("run.csv"), 2, 8));
    kill(pid(), SIGHUP);
    // The next row is 30 s away: an end within finish()'s 10 s is the signal's.
    EXPECT_EQ(finish(), 0);
    const std::vector<std::string> lines = lines_of(read_text(file("run.csv")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(is_row(lines[2], "voltrace", "shutdown")) << lines[2];
}

// voltrace --logging run.csv | head -2
TEST_F(ServiceFaults, AClosedStandardOutputEndsTheRunWithTheShutdownRow) {
    fake_nvidia_smi();
    start({"--logging", "run.csv", "--interval", "30"});
    ASSERT_TRUE(app_->wait_for_output("voltrace: source: nvidia-smi\n", 10)) << app_->out();
    ASSERT_TRUE(app_->wait_for_output("W |", 10)) << app_->out();  // the first reading: two lines
    app_->close_output();
    // The next reading (within a second) meets the closed pipe; a program
    // that went on would be ended unfinished after the safety net's 30 s.
    EXPECT_EQ(finish(30), 0) << err();
    const std::vector<std::string> lines = lines_of(read_text(file("run.csv")));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(is_row(lines.back(), "voltrace", "shutdown")) << lines.back();
}
