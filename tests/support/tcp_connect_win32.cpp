// Connecting and this process's memory, Windows side.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <psapi.h>

#include "tests/support/tcp_client.hpp"

namespace mktest {

// Starts a non-blocking connection to a numeric address; the socket returned may still be
// connecting, which connected() waits for. The caller closes it.
SocketHandle start_connect(const std::string& host, std::uint16_t port, bool ipv6) {
    // Winsock must be started before other socket calls. The static does this once per process and
    // remembers a failure, so later calls return kNoSocket too.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return kNoSocket;
    sockaddr_storage storage{};
    int length;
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
    SOCKET s = socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return kNoSocket;
    u_long on = 1;
    // Set before connect, which would otherwise block until the connection is made or fails.
    ioctlsocket(s, FIONBIO, &on);
    // WSAEWOULDBLOCK means the connection is under way, not that it failed.
    if (connect(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
        closesocket(s);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(s);
}

bool connected(SocketHandle s, double timeout_s) {
    WSAPOLLFD p{static_cast<SOCKET>(s), POLLWRNORM, 0};
    if (WSAPoll(&p, 1, static_cast<int>(timeout_s * 1000)) != 1) return false;
    int err = 0;
    int len = sizeof err;
    getsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    // The poll can also return 1 for an error or hang-up alone, so the socket must be writable as
    // well.
    return err == 0 && (p.revents & POLLWRNORM);
}

long long resident_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    // WorkingSetSize is already in bytes, so no page size comes in.
    return static_cast<long long>(counters.WorkingSetSize);
}

}  // namespace mktest
