// Connecting and this process's memory, POSIX side.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/tcp_client.hpp"

namespace mktest {

// Starts a non-blocking connection and returns its socket, perhaps before the connection is up;
// connected() waits for the outcome. inet_pton takes numeric addresses only, so "localhost" gives
// kNoSocket. The caller closes the socket.
SocketHandle start_connect(const std::string& host, std::uint16_t port, bool ipv6) {
    sockaddr_storage storage{};
    socklen_t length;
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        if (inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) != 1) return kNoSocket;
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        if (inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1) return kNoSocket;
        length = sizeof *a;
    }
    int s = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return kNoSocket;
    // EINPROGRESS means the connection is under way, the usual answer on a non-blocking socket.
    if (connect(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 && errno != EINPROGRESS) {
        ::close(s);
        return kNoSocket;
    }
    return s;
}

bool connected(SocketHandle s, double timeout_s) {
    pollfd p{static_cast<int>(s), POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(timeout_s * 1000)) != 1) return false;
    int err = 0;
    socklen_t len = sizeof err;
    // A refused connection also ends the poll, so SO_ERROR tells success (0) from failure.
    getsockopt(static_cast<int>(s), SOL_SOCKET, SO_ERROR, &err, &len);
    return err == 0;
}

// The second field of statm is the resident size in pages: 1000 pages of 4096 bytes give 4096000.
long long resident_bytes() {
    long long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    int n = std::fscanf(f, "%lld %lld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

}  // namespace mktest
