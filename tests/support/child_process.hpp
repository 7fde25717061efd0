// A program under test run as a child process (POSIX): its standard output and
// error are collected through pipes while the test waits for text or its exit.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace mktest {

class ChildProcess {
public:
    // argv[0] is the program (looked up on PATH when it has no slash); env
    // entries "NAME=value" replace or add variables, "NAME" alone removes one;
    // cwd, when not empty, is the child's working directory. The child gets
    // no descriptor of the test's beyond 0 to 2.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                 const std::string& cwd = "");
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // What the child wrote so far (reads what is waiting in the pipes first).
    const std::string& out();
    const std::string& err();

    // Waits until out() holds text at or after position from; false after
    // timeout seconds.
    bool wait_for_output(const std::string& text, double timeout, std::size_t from = 0);
    // Closes the reading end of standard output, as a reader that has seen
    // enough does (`| head -2`); the child's next write meets a closed pipe.
    void close_output();
    // Collects output for the given time: for checking that something does
    // not happen within it.
    void pump(double seconds);
    // Exit status, or -1 when the child still runs after timeout seconds or
    // was ended by a signal (then signal() tells which).
    int wait_exit(double timeout);
    int signal() const { return signal_; }

private:
    // Reads what is available, waiting at most timeout_ms milliseconds.
    void read_some(int timeout_ms);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
    bool exited_ = false;
    int status_ = -1;
    int signal_ = 0;
};

}  // namespace mktest
