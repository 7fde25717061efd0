// The few socket calls the metrics server makes, over BSD sockets or
// Winsock (socket_posix.cpp, socket_win32.cpp). Every socket is non-blocking
// and not inherited by children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using SocketHandle = std::intptr_t;  // a descriptor, or a SOCKET on Windows
inline constexpr SocketHandle kNoSocket = -1;

// True when host is a numeric IPv4 address, or with ipv6 a numeric IPv6 one
// (without brackets).
bool is_numeric_address(const std::string& host, bool ipv6);

// A listening TCP socket on host:port; port 0 lets the system choose.
// bound_port receives the port it listens on; reason the system's text on
// failure (kNoSocket).
SocketHandle listen_tcp(const std::string& host, bool ipv6, std::uint16_t port, std::uint16_t& bound_port,
                        std::string& reason);

// A waiting connection, or kNoSocket when there is none.
SocketHandle accept_client(SocketHandle listener);

// Starts a connection to a numeric host:port (a scraper's side, for tests
// and benchmarks); kNoSocket when it cannot even begin.
SocketHandle connect_tcp(const std::string& host, bool ipv6, std::uint16_t port);
// True once a started connection stands, false when it was refused or
// failed or timeout_ms passed first.
bool wait_connected(SocketHandle s, int timeout_ms);

inline constexpr long kWouldBlock = -1;  // nothing to read or no room to send now
inline constexpr long kSocketFailed = -2;
// Bytes moved, 0 when the peer ended its side (receive only), kWouldBlock or kSocketFailed.
long receive_some(SocketHandle s, char* buf, std::size_t size);
long send_some(SocketHandle s, const char* data, std::size_t size);
// Ends our sending side: the peer reads the end of the response.
void shutdown_send(SocketHandle s);
void close_socket(SocketHandle s);

struct SocketWait {
    SocketHandle socket = kNoSocket;
    bool want_read = false;
    bool want_write = false;
    bool ready = false;  // out: readable or writable as wanted, closed, or failed
};
// Waits until one of the sockets is ready or timeout_ms passed (-1: no limit).
void wait_sockets(std::vector<SocketWait>& waits, int timeout_ms);

// A way to end another thread's wait_sockets: its read end is waited on with
// the other sockets, and wake makes it readable.
struct SocketWaker {
    SocketHandle read_end = kNoSocket;
    SocketHandle write_end = kNoSocket;
};
bool make_waker(SocketWaker& waker, std::string& reason);
void wake(const SocketWaker& waker);   // safe from any thread
void drain_waker(const SocketWaker& waker);
void close_waker(SocketWaker& waker);
