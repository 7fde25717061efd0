// A non-blocking pipe: a signal handler may write its byte at any time, and
// a full pipe already wakes the reader.
#include "app/headless_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
int g_wake_pipe[2] = {-1, -1};
}

bool headless_wait_open() { return pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0; }

void headless_wake() {
    const char one = 1;
    [[maybe_unused]] ssize_t n = write(g_wake_pipe[1], &one, 1);
}

void headless_wait() {
    pollfd p{g_wake_pipe[0], POLLIN, 0};
    poll(&p, 1, -1);
    char buf[64];
    while (read(g_wake_pipe[0], buf, sizeof buf) > 0) {
    }
}
