/*
 * Runs a program as a child process in a fresh temporary directory, on an X display that the whole
 * suite shares. A test calls start, may poll the log or look for the window while the child runs,
 * then calls finish, which stores the error text and the run time for later checks.
 */
#include "tests/runtime/service_run.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "app/window_title.hpp"
#include "tests/support/find_window.hpp"

#if !defined(MK_VOLTRACE_BIN)
#error "MK_VOLTRACE_BIN names the program under test"
#endif

namespace fs = std::filesystem;

namespace mktest {

std::unique_ptr<XSession> ServiceRun::session_;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A file that cannot be opened reads as an empty string, so a log may be polled before it exists.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool is_row(const std::string& line, const char* app, const char* event) {
    // The last three fields of a sample row come together or not at all: "sample,45000,-1" and
    // "sample,,,42.0,,0.125" end valid rows, "sample,,,42" does not.
    const std::regex row(std::string(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z,)") + app + "," + event +
                         (std::string(event) == "shutdown" ? ",*"
                                                           : R"(,\d*,-?\d*(,(\d+\.\d)?,(\d+\.\d)?,(\d+\.\d{3})?)?)"));
    return std::regex_match(line, row);
}

void ServiceRun::SetUpTestSuite() {
    session_ = std::make_unique<XSession>(24, 1280, 1024);
    session_->export_display();
}

void ServiceRun::TearDownTestSuite() { session_.reset(); }

void ServiceRun::SetUp() {
    ASSERT_NE(session_->display(), nullptr) << "Xvfb did not start";
    dir_ = fs::temp_directory_path() / ("mk_service_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
}

void ServiceRun::TearDown() {
    app_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void ServiceRun::start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    started_ = Clock::now();
    app_ = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, dir_.string());
    ASSERT_TRUE(app_->started());
    err_.clear();
}

void ServiceRun::start(const std::vector<std::string>& args) { start(MK_VOLTRACE_BIN, args); }

int ServiceRun::finish(double timeout_s) {
    const int status = app_->wait_exit(timeout_s);
    ended_after_ = seconds_since(started_);
    // Copied before the reset below, because err() answers from err_ once app_ is gone.
    err_ = app_->err();
    app_.reset();  // ends a program that did not end in time
    return status;
}

Window ServiceRun::window(Display* display) const { return find_window(display, kWindowTitle); }

bool ServiceRun::watch_lines(const std::string& log, std::size_t n, double timeout_s) {
    const auto until = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (Clock::now() < until) {
        // Lines first found in one poll get almost the same time. start() does not clear seen_, so
        // a second log in one test needs it emptied first, or its early lines go unrecorded.
        const std::size_t have = lines_of(read_text(log)).size();
        while (seen_.size() < have) seen_.push_back(seconds_since(started_));
        if (have >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace mktest
