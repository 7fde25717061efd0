/*
 * Turns the text of a listen option into an address and a port, and back into text. Parsing splits
 * at the last colon, checks the port first and then the host, and writes the result only when both
 * pass.
 */
#include "app/metrics/listen_address.hpp"

#include "app/metrics/socket.hpp"

namespace {

bool parse_port(std::string_view text, std::uint16_t& port) {
    // Five digits give at most 99999, so the sum cannot overflow before the range check.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

bool parse_listen_address(std::string_view text, ListenAddress& out) {
    ListenAddress parsed;
    // The last colon, because IPv6 has its own: "[::1]:9101" gives "[::1]" and "9101". A bare
    // "::1" gives the host ":", which is not numeric, and fails.
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        if (!parse_port(text, parsed.port)) return false;
        out = parsed;
        return true;
    }
    std::string_view host = text.substr(0, colon);
    if (!parse_port(text.substr(colon + 1), parsed.port)) return false;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        parsed.ipv6 = true;
        host = host.substr(1, host.size() - 2);
    }
    parsed.host = std::string(host);
    if (!is_numeric_address(parsed.host, parsed.ipv6)) return false;
    out = parsed;
    return true;
}

std::string address_text(const ListenAddress& address, std::uint16_t port) {
    std::string host = address.ipv6 ? "[" + address.host + "]" : address.host;
    return host + ":" + std::to_string(port);
}
