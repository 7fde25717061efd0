#include "mosskit/runtime/wake_pipe.hpp"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

bool mk_open_wake_pipe(int fds[2]) {
    // Non-blocking, so a handler never stalls on a full pipe: the byte is never read.
    return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
}

void mk_wait_for_wake(int read_fd, int timeout_ms, const std::atomic<std::int32_t>&) {
    if (read_fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        return;
    }
    // The handler that sets the stop flag writes the byte too, and an
    // interrupting signal also ends the wait.
    pollfd p{read_fd, POLLIN, 0};
    poll(&p, 1, timeout_ms);
}
