/*
 * Starts a program by fork and exec, reaps it within a deadline, and reads whole files such as its
 * captured standard error.
 */
#include "tests/runtime/child_process.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mktest {

pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& stderr_path,
            int stdout_fd) {
    // Built before the fork, so the child need not allocate; the pointers borrow argv's strings,
    // and execv needs the closing null.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = stdout_fd >= 0 ? stdout_fd : open("/dev/null", O_WRONLY);
        // Opened before chdir, so a relative stderr_path is resolved in the test's directory, not
        // in cwd.
        const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Setup failures exit with 126 and a failed execv with 127; _exit skips the exit handlers
        // inherited from the test.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        close_range(3, ~0u, 0);  // what the program under test opens is its own
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

bool wait_exit(pid_t pid, double timeout_s, int& status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is reaped, so no zombie stays behind.
    waitpid(pid, &status, 0);
    return false;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace mktest
