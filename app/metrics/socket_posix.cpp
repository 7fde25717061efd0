// BSD sockets: poll(2), and a pipe to wake the server's wait.
#include "app/metrics/socket.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int fd(SocketHandle s) { return static_cast<int>(s); }

bool would_block(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// host:port as a socket address; its length, 0 when host is not numeric.
socklen_t socket_address(const std::string& host, bool ipv6, std::uint16_t port, sockaddr_storage& storage) {
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        return inet_pton(AF_INET6, host.c_str(), &a->sin6_addr) == 1 ? sizeof *a : 0;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    return inet_pton(AF_INET, host.c_str(), &a->sin_addr) == 1 ? sizeof *a : 0;
}

}  // namespace

bool is_numeric_address(const std::string& host, bool ipv6) {
    sockaddr_storage storage{};
    return socket_address(host, ipv6, 0, storage) != 0;
}

SocketHandle listen_tcp(const std::string& host, bool ipv6, std::uint16_t port, std::uint16_t& bound_port,
                        std::string& reason) {
    sockaddr_storage storage{};
    socklen_t length = socket_address(host, ipv6, port, storage);
    int s = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
        reason = std::strerror(errno);
        return kNoSocket;
    }
    int on = 1;
    // A restarted voltrace binds again while the last run's connections linger in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (ipv6) {
        // [::] takes IPv4 clients too, whatever the system's default; any other
        // IPv6 address could not anyway.
        int v6only = host == "::" ? 0 : 1;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    // The system's longest queue: a burst of connections waits there to be
    // taken (or closed at once) instead of being dropped half-open.
    if (bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(s, SOMAXCONN) != 0) {
        reason = std::strerror(errno);
        ::close(s);
        return kNoSocket;
    }
    sockaddr_storage bound{};
    socklen_t bound_length = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &bound_length);
    bound_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return s;
}

SocketHandle accept_client(SocketHandle listener) {
    for (;;) {
        int c = accept4(fd(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c >= 0) return c;
        // A connection that was reset while it waited is gone: try the next one.
        if (errno == ECONNABORTED || errno == EPROTO || errno == EINTR) continue;
        return kNoSocket;
    }
}

SocketHandle connect_tcp(const std::string& host, bool ipv6, std::uint16_t port) {
    sockaddr_storage storage{};
    socklen_t length = socket_address(host, ipv6, port, storage);
    int s = length ? socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (s < 0) return kNoSocket;
    if (connect(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 && errno != EINPROGRESS) {
        ::close(s);
        return kNoSocket;
    }
    return s;
}

bool wait_connected(SocketHandle s, int timeout_ms) {
    pollfd p{fd(s), POLLOUT, 0};
    if (poll(&p, 1, timeout_ms) != 1) return false;
    int err = 0;
    socklen_t length = sizeof err;
    getsockopt(fd(s), SOL_SOCKET, SO_ERROR, &err, &length);
    return err == 0;
}

long receive_some(SocketHandle s, char* buf, std::size_t size) {
    ssize_t n = recv(fd(s), buf, size, 0);
    if (n >= 0) return static_cast<long>(n);
    return would_block(errno) ? kWouldBlock : kSocketFailed;
}

long send_some(SocketHandle s, const char* data, std::size_t size) {
    // MSG_NOSIGNAL: a client gone away is an error here, not a SIGPIPE for the process.
    ssize_t n = send(fd(s), data, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    return would_block(errno) ? kWouldBlock : kSocketFailed;
}

void shutdown_send(SocketHandle s) { shutdown(fd(s), SHUT_WR); }

void close_socket(SocketHandle s) {
    if (s != kNoSocket) ::close(fd(s));
}

void wait_sockets(std::vector<SocketWait>& waits, int timeout_ms) {
    std::vector<pollfd> fds(waits.size());
    for (std::size_t i = 0; i < waits.size(); ++i) {
        fds[i].fd = fd(waits[i].socket);
        fds[i].events = static_cast<short>((waits[i].want_read ? POLLIN : 0) | (waits[i].want_write ? POLLOUT : 0));
    }
    int n = poll(fds.data(), fds.size(), timeout_ms);
    for (std::size_t i = 0; i < waits.size(); ++i) waits[i].ready = n > 0 && fds[i].revents != 0;
}

bool make_waker(SocketWaker& waker, std::string& reason) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    waker.read_end = fds[0];
    waker.write_end = fds[1];
    return true;
}

void wake(const SocketWaker& waker) {
    char byte = 1;
    // A full pipe already wakes the reader.
    if (write(fd(waker.write_end), &byte, 1) < 0) return;
}

void drain_waker(const SocketWaker& waker) {
    char buf[64];
    while (read(fd(waker.read_end), buf, sizeof buf) > 0) {
    }
}

void close_waker(SocketWaker& waker) {
    close_socket(waker.read_end);
    close_socket(waker.write_end);
    waker = SocketWaker{};
}
