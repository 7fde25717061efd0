// HTTP clients for tests of the metrics endpoint, polite and hostile, over
// the endpoint's own socket calls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "app/metrics/socket.hpp"

namespace mktest {

struct Received {
    std::string bytes;
    bool closed = false;  // the server ended the connection (an orderly end or a reset)
    bool reset = false;   // it was a reset
};

// Sends data (reading meanwhile, so a server that answers early is no
// deadlock), ends our side when shut is set, then reads until the server
// closes or timeout_s passed.
Received exchange(SocketHandle s, std::string_view data, double timeout_s, bool shut = false);
// Reads until the server closes or timeout_s passed.
Received read_to_close(SocketHandle s, double timeout_s);

struct HttpReply {
    int status = 0;  // 0: no status line came back
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};
HttpReply parse_reply(const std::string& bytes);

// One request on a new connection: "GET /metrics HTTP/1.1" with Host,
// Connection: close and the extra header lines (each ending with CRLF).
HttpReply http_request(const std::string& host, std::uint16_t port, std::string_view method = "GET",
                       std::string_view path = "/metrics", std::string_view extra_headers = {},
                       bool ipv6 = false);

}  // namespace mktest
