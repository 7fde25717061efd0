/*
 * Forks a child whose standard output and error go into two pipes, and gathers what it writes into
 * two strings. No thread drains the pipes: read_some does, called by the accessors and the waiting
 * methods, so a child that fills a pipe blocks until the test calls one of them. The waits poll in
 * short slices against a steady clock deadline.
 */
#include "tests/support/child_process.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mktest {

namespace {

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void apply_env(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c" and "A=" sets it empty.
        const std::size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& cwd) {
    int out[2];
    int err[2];
    // When either pipe fails, pid_ stays -1: started() is false and the destructor has nothing to
    // kill.
    if (pipe(out) != 0) return;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        close_range(3, ~0u, 0);  // whatever the program under test holds is its own
        apply_env(env);
        // _exit skips the exit handlers and stdio buffers copied from the test. A failed chdir
        // shows up in wait_exit as 126, a failed exec as 127.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    // Without O_NONBLOCK the read loop in read_some would hang once a pipe is empty but still
    // open.
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // A reaped pid may belong to another process, hence the check of exited_.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
}

const std::string& ChildProcess::out() {
    read_some(0);
    return out_;
}

const std::string& ChildProcess::err() {
    read_some(0);
    return err_;
}

void ChildProcess::read_some(int timeout_ms) {
    if (err_fd_ < 0) return;
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};  // poll skips a closed (-1) one
    if (poll(fds, 2, timeout_ms) <= 0) return;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0) continue;
        ssize_t n;
        while ((n = read(fds[i].fd, buf, sizeof buf)) > 0) (i == 0 ? out_ : err_).append(buf, n);
    }
}

void ChildProcess::close_output() {
    if (out_fd_ < 0) return;
    close(out_fd_);
    out_fd_ = -1;
}

bool ChildProcess::wait_for_output(const std::string& text, double timeout, std::size_t from) {
    const double end = now_seconds() + timeout;
    // Searches the collected text, so a match split over two reads is still found.
    while (out_.find(text, from) == std::string::npos) {
        if (now_seconds() > end) return false;
        read_some(50);
    }
    return true;
}

void ChildProcess::pump(double seconds) {
    const double end = now_seconds() + seconds;
    while (now_seconds() < end) read_some(20);
}

int ChildProcess::wait_exit(double timeout) {
    const double end = now_seconds() + timeout;
    while (!exited_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            // Exit code 3 gives status_ 3 and signal_ 0; death by SIGKILL gives -1 and 9.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            break;
        }
        if (now_seconds() > end) return -1;
        read_some(20);
    }
    // Picks up what the child wrote between the last read and its exit.
    read_some(0);
    return status_;
}

}  // namespace mktest
