/*
 * Holds one timed conversation over a socket and parses an HTTP/1.1 reply from the bytes received.
 * http_request connects, passes its request to exchange, closes the socket and gives the bytes to
 * parse_reply. exchange and read_to_close leave the socket open for their caller. A single
 * deadline covers connecting, sending and reading.
 */
#include "tests/support/tcp_client.hpp"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace mktest {

namespace {

double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int remaining_ms(double deadline) {
    double left = deadline - now_s();
    // The added 1 rounds up, so that a last fraction of a millisecond does not become a zero wait
    // and a busy loop: 0.0004 s left gives 0 + 1 = 1.
    return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

// One step of reading: false once the connection ended.
bool read_step(SocketHandle s, Received& r) {
    char buf[16384];
    long n = receive_some(s, buf, sizeof buf);
    if (n > 0) {
        r.bytes.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    if (n == kWouldBlock) return true;
    // Other results end the connection; only kSocketFailed counts as a reset.
    r.closed = true;
    r.reset = n == kSocketFailed;
    return false;
}

}  // namespace

Received exchange(SocketHandle s, std::string_view data, double timeout_s, bool shut) {
    Received r;
    double deadline = now_s() + timeout_s;
    if (!wait_connected(s, remaining_ms(deadline))) {
        // A connection that does not come up is reported as a reset with no bytes.
        r.closed = r.reset = true;
        return r;
    }
    std::size_t sent = 0;
    while (sent < data.size() && now_s() < deadline) {
        std::vector<SocketWait> w{{s, true, true}};
        wait_sockets(w, remaining_ms(deadline));
        if (!read_step(s, r)) return r;
        long n = send_some(s, data.data() + sent, data.size() - sent);
        if (n == kSocketFailed) break;  // the server closed while we sent: read what it said
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    if (shut) shutdown_send(s);
    while (now_s() < deadline) {
        std::vector<SocketWait> w{{s, true, false}};
        wait_sockets(w, remaining_ms(deadline));
        if (!read_step(s, r)) break;
    }
    return r;
}

Received read_to_close(SocketHandle s, double timeout_s) { return exchange(s, {}, timeout_s); }

HttpReply parse_reply(const std::string& bytes) {
    HttpReply reply;
    std::size_t end = bytes.find("\r\n\r\n");
    // The status number starts at offset 9, after the version and its space. Without that start or
    // the blank line, status stays 0.
    if (bytes.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return reply;
    reply.status = std::atoi(bytes.c_str() + 9);
    // With no headers the first CRLF is the one at end, so pos becomes end + 2 and the loop is
    // skipped.
    std::size_t pos = bytes.find("\r\n") + 2;
    while (pos < end) {
        std::size_t eol = bytes.find("\r\n", pos);
        std::string line = bytes.substr(pos, eol - pos);
        std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t v = line.find_first_not_of(' ', colon + 1);
        // A repeated header keeps its last value; one of spaces alone becomes empty.
        reply.headers[name] = v == std::string::npos ? "" : line.substr(v);
        pos = eol + 2;
    }
    reply.body = bytes.substr(end + 4);
    return reply;
}

HttpReply http_request(const std::string& host, std::uint16_t port, std::string_view method, std::string_view path,
                       std::string_view extra_headers, bool ipv6) {
    SocketHandle s = connect_tcp(host, ipv6, port);
    if (s == kNoSocket) return {};
    std::string request = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: " +
                          (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "\r\nConnection: close\r\n" +
                          std::string(extra_headers) + "\r\n";
    Received r = exchange(s, request, 30);
    close_socket(s);
    return parse_reply(r.bytes);
}

}  // namespace mktest
