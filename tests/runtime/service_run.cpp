#include "tests/runtime/service_run.hpp"

#include <random>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include "tests/runtime/child_process.hpp"

#if !defined(MK_VOLTRACE_BIN)
#error "MK_VOLTRACE_BIN names the program under test"
#endif

namespace fs = std::filesystem;

namespace mktest {

std::unique_ptr<PrivateXvfb> ServiceRun::xvfb_;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool is_row(const std::string& line, const char* app, const char* event) {
    const std::regex row(std::string(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,)") + app + "," + event +
                         (std::string(event) == "shutdown" ? ",," : R"(,\d*,-?\d*)"));
    return std::regex_match(line, row);
}

Window find_voltrace(Display* display) {
    for (int tries = 0; tries < 200; ++tries) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display, MKXRootWindow(display, MKXDefaultScreen(display)), &root, &parent, &children, &n);
        Window found = 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (std::string(name) == "voltrace - harborline") found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

void ServiceRun::SetUpTestSuite() {
    xvfb_ = std::make_unique<PrivateXvfb>(24, 1280, 1024);
    if (xvfb_->ok()) xvfb_->export_display();
}

void ServiceRun::TearDownTestSuite() { xvfb_.reset(); }

void ServiceRun::SetUp() {
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    dir_ = fs::temp_directory_path() / ("mk_service_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
}

void ServiceRun::TearDown() {
    if (pid_ > 0) {
        int status;
        wait_exit(pid_, 0, status);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

void ServiceRun::start(const std::string& program, const std::vector<std::string>& args, int stdout_fd) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // Gone before the start, so a watcher never reads the last run's text.
    fs::remove(dir_ / "stderr.txt");
    started_ = Clock::now();
    pid_ = spawn(argv, dir_.string(), (dir_ / "stderr.txt").string(), stdout_fd);
    ASSERT_GT(pid_, 0);
}

void ServiceRun::start(const std::vector<std::string>& args, int stdout_fd) { start(MK_VOLTRACE_BIN, args, stdout_fd); }

int ServiceRun::finish(double timeout_s) {
    int status = 0;
    const bool ended = wait_exit(pid_, timeout_s, status);
    pid_ = -1;
    ended_after_ = seconds_since(started_);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServiceRun::err() const { return read_text((dir_ / "stderr.txt").string()); }

std::string ServiceRun::file(const std::string& name) const { return (dir_ / name).string(); }

bool ServiceRun::watch_lines(const std::string& log, std::size_t n, double timeout_s) {
    const auto until = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (Clock::now() < until) {
        const std::size_t have = lines_of(read_text(log)).size();
        while (seen_.size() < have) seen_.push_back(seconds_since(started_));
        if (have >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace mktest
