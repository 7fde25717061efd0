// Winsock: WSAPoll, and a UDP socket connected to itself to wake the
// server's wait (WSAPoll takes sockets only, no pipes).
#include <winsock2.h>
#include <ws2tcpip.h>

#include "app/metrics/socket.hpp"

namespace {

SOCKET sock(SocketHandle s) { return static_cast<SOCKET>(s); }
// INVALID_SOCKET is the one failure value; each handle that leaves this file goes through here, so
// callers compare with kNoSocket alone.
SocketHandle handle(SOCKET s) { return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(s); }

// Winsock is started once, on first use, and left to the process's end.
bool winsock_started() {
    // A static local is initialized once even when threads race to it. A failed start is
    // remembered too and not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// The system's messages end in a full stop and a line break, which are cut off so the text can
// close a longer message. A code without a text gives n = 0 and falls back to its number, as in
// "Winsock error 10048".
std::string error_text(int code) {
    char buf[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "Winsock error " + std::to_string(code) : text;
}

// Non-blocking, and kept from child processes.
SOCKET new_socket(int family, int type, int protocol) {
    // The no-inherit flag applies from creation, so a child process started meanwhile by another
    // thread cannot pick the socket up.
    SOCKET s = WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return s;
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
    return s;
}

// An interrupted call counts as would-block: the caller goes back to waiting and tries again,
// instead of dropping the connection.
bool would_block(int err) { return err == WSAEWOULDBLOCK || err == WSAEINTR; }

// host:port as a socket address; its length, 0 when host is not numeric.
int socket_address(const std::string& host, bool ipv6, std::uint16_t port, sockaddr_storage& storage) {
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

// Also false when Winsock does not start, whatever the host is.
bool is_numeric_address(const std::string& host, bool ipv6) {
    sockaddr_storage storage{};
    return winsock_started() && socket_address(host, ipv6, 0, storage) != 0;
}

SocketHandle listen_tcp(const std::string& host, bool ipv6, std::uint16_t port, std::uint16_t& bound_port,
                        std::string& reason) {
    if (!winsock_started()) {
        reason = "Winsock did not start";
        return kNoSocket;
    }
    sockaddr_storage storage{};
    int length = socket_address(host, ipv6, port, storage);
    SOCKET s = new_socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        reason = error_text(WSAGetLastError());
        return kNoSocket;
    }
    // Windows' SO_REUSEADDR would let another program take the port from us;
    // exclusive use is what a server wants there.
    BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    if (ipv6) {
        // [::] takes IPv4 clients too (Windows' default is IPv6 only).
        DWORD v6only = host == "::" ? 0 : 1;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&v6only), sizeof v6only);
    }
    // The system's longest queue: a burst of connections waits there to be
    // taken (or closed at once) instead of being dropped half-open.
    if (bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(s, SOMAXCONN) != 0) {
        // The error is read before closesocket, which may replace the thread's last error.
        reason = error_text(WSAGetLastError());
        closesocket(s);
        return kNoSocket;
    }
    sockaddr_storage bound{};
    int bound_length = sizeof bound;
    // Asks for the port actually bound: with port 0 the system picked one, and this is how the
    // caller learns it.
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &bound_length);
    bound_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return handle(s);
}

SocketHandle accept_client(SocketHandle listener) {
    for (;;) {
        SOCKET c = accept(sock(listener), nullptr, nullptr);
        if (c != INVALID_SOCKET) {
            u_long on = 1;
            ioctlsocket(c, FIONBIO, &on);
            // accept has no flag against inheritance as WSASocketW does, so it is turned off
            // afterwards.
            SetHandleInformation(reinterpret_cast<HANDLE>(c), HANDLE_FLAG_INHERIT, 0);
            return handle(c);
        }
        // A connection that was reset while it waited is gone: try the next one.
        if (WSAGetLastError() == WSAECONNRESET || WSAGetLastError() == WSAEINTR) continue;
        // Usually WSAEWOULDBLOCK, the queue being empty; other errors end the caller's accept loop
        // the same way.
        return kNoSocket;
    }
}

SocketHandle connect_tcp(const std::string& host, bool ipv6, std::uint16_t port) {
    sockaddr_storage storage{};
    // A length of 0 stands for both a Winsock that did not start and a host that is not numeric,
    // and no socket is made for either.
    int length = winsock_started() ? socket_address(host, ipv6, port, storage) : 0;
    SOCKET s = length ? new_socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET;
    if (s == INVALID_SOCKET) return kNoSocket;
    // A non-blocking connect normally reports WSAEWOULDBLOCK while it is under way; wait_connected
    // tells how it ended.
    if (connect(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
        closesocket(s);
        return kNoSocket;
    }
    return handle(s);
}

bool wait_connected(SocketHandle s, int timeout_ms) {
    WSAPOLLFD p{sock(s), POLLWRNORM, 0};
    // One socket is polled, so anything but 1 is a timeout (0) or a failed poll.
    if (WSAPoll(&p, 1, timeout_ms) != 1) return false;
    int err = 0;
    int length = sizeof err;
    getsockopt(sock(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &length);
    // SO_ERROR holds the outcome of the connect. Writability is asked for as well, since the poll
    // can also return for an error or hang-up flag alone.
    return err == 0 && (p.revents & POLLWRNORM);
}

long receive_some(SocketHandle s, char* buf, std::size_t size) {
    // Winsock takes an int length, so size must fit in one. A result of 0 means the peer ended its
    // side and is passed on as it is.
    int n = recv(sock(s), buf, static_cast<int>(size), 0);
    if (n >= 0) return n;
    return would_block(WSAGetLastError()) ? kWouldBlock : kSocketFailed;
}

long send_some(SocketHandle s, const char* data, std::size_t size) {
    // May take fewer bytes than offered, so the caller has to keep count and send the rest.
    // Windows raises no SIGPIPE, so no flag is needed here.
    int n = send(sock(s), data, static_cast<int>(size), 0);
    if (n >= 0) return n;
    return would_block(WSAGetLastError()) ? kWouldBlock : kSocketFailed;
}

// Receiving still works after this, which the server's linger phase depends on.
void shutdown_send(SocketHandle s) { shutdown(sock(s), SD_SEND); }

void close_socket(SocketHandle s) {
    // The check lets callers pass a handle that was never opened, as MetricsServer::start does
    // when listening failed.
    if (s != kNoSocket) closesocket(sock(s));
}

void wait_sockets(std::vector<SocketWait>& waits, int timeout_ms) {
    std::vector<WSAPOLLFD> fds(waits.size());
    for (std::size_t i = 0; i < waits.size(); ++i) {
        fds[i].fd = sock(waits[i].socket);
        fds[i].events = static_cast<short>((waits[i].want_read ? POLLRDNORM : 0) | (waits[i].want_write ? POLLWRNORM : 0));
    }
    int n = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeout_ms);
    // Any flag counts, including errors and hang-ups that were not asked for, so the caller's next
    // read or send meets the failure. On a timeout or a failed poll every entry is set to not
    // ready, which clears the last round's values.
    for (std::size_t i = 0; i < waits.size(); ++i) waits[i].ready = n > 0 && fds[i].revents != 0;
}

bool make_waker(SocketWaker& waker, std::string& reason) {
    if (!winsock_started()) {
        reason = "Winsock did not start";
        return false;
    }
    SOCKET s = new_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof a;
    // The steps build on each other: bind with port 0 gets a free loopback port, getsockname
    // writes that port into a, and connect aims the socket at it. Once connected, the socket takes
    // datagrams from its own address only, so another program's do not wake the server.
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&a), length) != 0) {
        reason = error_text(WSAGetLastError());
        if (s != INVALID_SOCKET) closesocket(s);
        return false;
    }
    // Both ends are the same socket, so close_waker must close just one of them.
    waker.read_end = waker.write_end = handle(s);
    return true;
}

void wake(const SocketWaker& waker) {
    char byte = 1;
    // The result is not needed: if there is no room, unread bytes already make the read end
    // readable.
    send(sock(waker.write_end), &byte, 1, 0);
}

void drain_waker(const SocketWaker& waker) {
    char buf[64];
    // Takes one wake-up's datagram at a time until the non-blocking recv finds none. Anything left
    // would make the next wait return at once.
    while (recv(sock(waker.read_end), buf, sizeof buf, 0) > 0) {
    }
}

void close_waker(SocketWaker& waker) {
    close_socket(waker.read_end);
    // Back to kNoSocket, so a later poke() does nothing and a second close has no handle to close.
    waker = SocketWaker{};
}
