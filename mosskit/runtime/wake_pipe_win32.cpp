#include "mosskit/runtime/wake_pipe.hpp"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <io.h>
#include <thread>

bool mk_open_wake_pipe(int fds[2]) { return _pipe(fds, 4096, _O_BINARY | _O_NOINHERIT) == 0; }

void mk_wait_for_wake(int, int timeout_ms, const std::atomic<std::int32_t>& stop) {
    // Anonymous pipes cannot be waited on with the C runtime alone, so wait
    // in short slices and watch the flag the signal handlers set.
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(timeout_ms);
    for (auto now = steady_clock::now(); !stop && now < until; now = steady_clock::now())
        std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(10), until - now));
}
