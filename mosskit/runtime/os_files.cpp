// The file operations that read the same on both platforms.
#include "mosskit/runtime/os_files.hpp"

#include <atomic>
#include <cerrno>

#include "mosskit/runtime/platform.hpp"

bool mk_write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const unsigned chunk = n > 0x40000000u ? 0x40000000u : static_cast<unsigned>(n);
        const auto put = write(fd, data, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;  // nothing taken and no reason given: the disk is full
            return false;
        }
        data += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

std::string mk_temp_suffix() {
    static std::atomic<unsigned> counter{0};
    return "." + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".tmp";
}
