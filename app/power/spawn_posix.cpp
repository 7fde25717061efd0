// The POSIX side of starting a child with a pipe: posix_spawnp into a process
// group of its own, and every descriptor of ours close-on-exec, so the child
// holds only 0, 1 and 2.
#include "app/power/spawn.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The records below are never destroyed: a lane thread left running when
// the process ends may still start or end a child while static objects go.

// Children that SIGKILL did not end at once (a wedged driver can hold one in
// the kernel); collected at the next start instead of blocking the window.
std::vector<pid_t>& unreaped() {
    static auto* pids = new std::vector<pid_t>;
    return *pids;
}

// The process groups of children not yet ended, for kill_running_children.
std::mutex& running_mu() {
    static auto* mu = new std::mutex;
    return *mu;
}
std::vector<pid_t>& running() {
    static auto* groups = new std::vector<pid_t>;
    return *groups;
}
// Set by kill_running_children: the process is ending, and starts no child.
bool& ending() {
    static bool flag = false;
    return flag;
}
void forget_running(pid_t group) {
    std::lock_guard<std::mutex> lock(running_mu());
    std::erase(running(), group);
}

void collect_unreaped() {
    std::erase_if(unreaped(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

Spawned spawn_reader(const std::vector<std::string>& argv, SpawnedChild& child) {
    collect_unreaped();
    if (argv.empty()) return Spawned::missing;
    int fds[2];
    // Close-on-exec: only the dup2 onto 1 below reaches the child.
    if (pipe2(fds, O_CLOEXEC) != 0) return Spawned::failed;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, led by the child
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // Started and listed under one hold of the list, so that an ending
    // process kills every child it started: one that kill_running_children
    // missed would outlive it.
    std::unique_lock<std::mutex> listed(running_mu());
    int rc = ending() ? EAGAIN : posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    if (rc == 0) running().push_back(pid);
    listed.unlock();
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        bool missing = rc == ENOENT || rc == ENOTDIR || rc == EACCES || rc == ENOEXEC || rc == ELOOP ||
                       rc == ENAMETOOLONG;
        return missing ? Spawned::missing : Spawned::failed;
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.group = pid;
    child.pipe = fds[0];
    return Spawned::started;
}

long read_available(SpawnedChild& child, char* buf, unsigned long size) {
    if (child.pipe < 0) return 0;
    ssize_t n = read(static_cast<int>(child.pipe), buf, size);
    if (n >= 0) return static_cast<long>(n);
    return errno == EAGAIN || errno == EINTR ? -1 : 0;
}

void wait_for_child(SpawnedChild& child, int timeout_ms) {
    if (child.pipe >= 0) {
        pollfd p{static_cast<int>(child.pipe), POLLIN, 0};
        if (poll(&p, 1, timeout_ms) == 0 || (p.revents & POLLIN)) return;
    }
    // At the end of its output (or without a pipe) the child is ending: it
    // cannot be waited for with a timeout, so look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 5)));
}

bool child_ended(SpawnedChild& child, int& status) {
    if (child.pid <= 0) return true;
    int st = 0;
    pid_t r = waitpid(static_cast<pid_t>(child.pid), &st, WNOHANG);
    if (r == 0) return false;
    status = (r > 0 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
    // The group stays listed: what the child started may still run.
    child.pid = -1;
    return true;
}

void end_child(SpawnedChild& child) {
    if (child.group > 0) {
        // The group outlives its collected leader while a member runs, and
        // its id is not handed out again before the last member has gone.
        pid_t group = static_cast<pid_t>(child.group);
        kill(-group, SIGKILL);
        forget_running(group);
        child.group = -1;
    }
    if (child.pid > 0) {  // killed with its group
        pid_t pid = static_cast<pid_t>(child.pid);
        bool reaped = false;
        // A killed child is normally gone within a few milliseconds.
        for (int i = 0; i < 100 && !reaped; ++i) {
            reaped = waitpid(pid, nullptr, WNOHANG) != 0;
            if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!reaped) unreaped().push_back(pid);
        child.pid = -1;
    }
    if (child.pipe >= 0) close(static_cast<int>(child.pipe));
    child.pipe = -1;
}

void kill_running_children() {
    std::lock_guard<std::mutex> lock(running_mu());
    ending() = true;
    for (pid_t group : running()) kill(-group, SIGKILL);
}
