// A child process for end-to-end tests: its standard output and error are
// collected through pipes while the test waits for text or for its exit.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace apptest {

class ChildProcess {
public:
    // argv[0] is the program path; env entries "NAME=value" replace or add
    // variables, "NAME" alone removes one.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

    // Waits until out() contains text at or after position from; false
    // after timeout seconds.
    bool wait_for_output(const std::string& text, double timeout, std::size_t from = 0);
    // Collects output for the given time.
    void pump(double seconds);
    // Exit status, or -1 when the child still runs after timeout seconds
    // (or ended by a signal).
    int wait_exit(double timeout);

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
};

}  // namespace apptest
