// Running a program under test as a child process (POSIX only).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace mktest {

// Starts argv[0] with argv in directory cwd, standard output to stdout_fd
// (/dev/null when negative) and standard error to stderr_path. The child gets
// no other descriptor of the test's. Returns the pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& stderr_path,
            int stdout_fd = -1);

// Waits up to timeout_s seconds; true with the wait status when the child
// ended. On timeout the child is killed and reaped, and false is returned.
bool wait_exit(pid_t pid, double timeout_s, int& status);

std::string read_text(const std::string& path);

}  // namespace mktest
