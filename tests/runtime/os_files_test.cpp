// The platform file operations and the CSV logger's use of them, on Linux
// and under Wine: descriptors child processes do not inherit, the exclusive
// lock between descriptors, and one header however many loggers race.
#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mosskit/runtime/csv_logger.hpp"
#include "mosskit/runtime/os_files.hpp"

namespace fs = std::filesystem;

namespace {

// The two platforms say it the opposite way round: a Windows handle is inherited when its flag is
// set, a POSIX descriptor when FD_CLOEXEC is clear. Pass an open descriptor, since a failed query
// also answers false.
bool inherited_by_children(int fd) {
#if defined(_WIN32)
    DWORD flags = 0;
    return GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &flags) &&
           (flags & HANDLE_FLAG_INHERIT) != 0;
#else
    return (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0;
#endif
}

// Binary mode keeps any '\r' in the result. A file that cannot be opened reads as an empty string.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class OsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mk_os_files_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

}  // namespace

TEST_F(OsFiles, WhatVoltraceOpensIsNotInheritedByChildren) {
    const int fd = mk_open_private(path("a").c_str(), O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(inherited_by_children(fd));
    close(fd);
    // Mode "r" needs an existing file, which is the one created just above.
    std::FILE* f = mk_fopen_private(path("a").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(inherited_by_children(fileno(f)));
    std::fclose(f);

    MkCsvLogger logger;
    std::string error;
    ASSERT_TRUE(logger.open(path("run.csv"), "app", {}, error)) << error;
    // Checked while the logger is still open, as the descriptor is what a child started during
    // logging would receive.
    EXPECT_FALSE(inherited_by_children(logger.fd));
}

TEST_F(OsFiles, TheLockKeepsAnotherDescriptorOut) {
    const int first = mk_open_private(path("lock").c_str(), O_RDWR | O_CREAT);
    // A second open of the same file, within one process. A lock owned by the process instead of
    // the open file would let this descriptor in as well.
    const int second = mk_open_private(path("lock").c_str(), O_RDWR);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(mk_try_lock_file(first), MkLock::taken);
    EXPECT_EQ(mk_try_lock_file(second), MkLock::held);
    // The data stay usable through other descriptors while the lock is held.
    EXPECT_TRUE(mk_write_all(second, "x", 1));
    mk_unlock_file(first);
    EXPECT_EQ(mk_try_lock_file(second), MkLock::taken);
    mk_unlock_file(second);
    // The byte written through the second descriptor shows in the size read through the first.
    EXPECT_EQ(mk_file_size(first), 1);
    close(first);
    close(second);
}

TEST_F(OsFiles, ReplacingAFileSwapsItWhole) {
    std::ofstream(path("old"), std::ios::binary) << "old";
    std::ofstream(path("new"), std::ios::binary) << "new";
    std::string reason;
    ASSERT_TRUE(mk_replace_file(path("new"), path("old"), reason)) << reason;
    EXPECT_EQ(read_bytes(path("old")), "new");
    EXPECT_FALSE(fs::exists(path("new")));
    // A missing source has to fail and give a reason.
    EXPECT_FALSE(mk_replace_file(path("missing"), path("old"), reason));
    EXPECT_FALSE(reason.empty());
}

// Loggers started together on one new file, each on its own descriptor as
// separate processes would be: exactly one header, and every row whole.
TEST_F(OsFiles, RacingLoggersWriteOneHeader) {
    // Who wins a race varies from run to run, hence many trials. Each uses a new file, because the
    // header is only contested while the file is empty.
    constexpr int kTrials = 60;
    constexpr int kLoggers = 4;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::string log = path("race" + std::to_string(trial) + ".csv");
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int i = 0; i < kLoggers; ++i)
            threads.emplace_back([&] {
                // Each thread reports in and then waits for the rest, so the open calls fall close
                // together. The number of threads must equal kLoggers, or the wait would never
                // end.
                ++ready;
                while (ready < kLoggers) std::this_thread::yield();
                // Local to the thread on purpose: no call here asks for the shutdown row, so it
                // comes from the logger's destruction, which is over before join returns.
                MkCsvLogger logger;
                std::string error;
                if (!logger.open(log, "app", {"v"}, error) || !logger.log({"1"}, "sample", error)) ++failures;
            });
        // Joining comes before reading the file and the failure count, and keeps the locals
        // captured by reference alive while threads use them.
        for (std::thread& t : threads) t.join();
        ASSERT_EQ(failures, 0);
        std::string text = read_bytes(log);
        // The patterns below end in a bare '\n', so carriage returns are dropped first.
        std::erase(text, '\r');
        ASSERT_EQ(count_of(text, "timestamp,app,event,v\n"), 1u) << "trial " << trial << ":\n" << text;
        // The pattern starts after the timestamp, which varies.
        EXPECT_EQ(count_of(text, ",app,sample,1\n"), static_cast<std::size_t>(kLoggers)) << text;
        EXPECT_EQ(count_of(text, ",app,shutdown,\n"), static_cast<std::size_t>(kLoggers)) << text;
        // Searching backwards from position 0 can only match at the very start, so no row came
        // before the header.
        EXPECT_EQ(text.rfind("timestamp", 0), 0u) << text;
    }
}

TEST_F(OsFiles, ADeviceIsRefusedAsALog) {
#if defined(_WIN32)
    const std::string device = "NUL";
#else
    const std::string device = "/dev/null";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    MkCsvLogger fifo;
    std::string fifo_error;
    EXPECT_FALSE(fifo.open(path("fifo"), "app", {}, fifo_error));  // returns at once, no writer needed
    EXPECT_EQ(fifo_error, "cannot open logging file " + path("fifo") + ": not a regular file (FIFO)");
#endif
    MkCsvLogger logger;
    std::string error;
    EXPECT_FALSE(logger.open(device, "app", {}, error));
    EXPECT_EQ(error, "cannot open logging file " + device + ": not a regular file (character device)");
    // After a refusal the logger must not hold a descriptor.
    EXPECT_EQ(logger.fd, -1);
}
