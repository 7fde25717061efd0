// The value of --metrics: [ADDRESS:]PORT, with the loopback when no address
// is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ListenAddress {
    std::string host = "127.0.0.1";  // numeric, without an IPv6 address's brackets
    bool ipv6 = false;
    std::uint16_t port = 0;  // 0: the system chooses one
};

// PORT (0 to 65535), IPv4:PORT or [IPv6]:PORT, addresses numeric; false for
// anything else (names are not looked up).
bool parse_listen_address(std::string_view text, ListenAddress& out);

// "127.0.0.1:9101", "[::1]:9101": the address as a URL writes it, with port.
std::string address_text(const ListenAddress& address, std::uint16_t port);
