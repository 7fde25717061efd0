// Request heads are checked line by line as they arrive, so garbage is
// answered as soon as its first line ends, and a head never holds more than
// the limit.
#include "app/metrics/http_request.hpp"

#include <algorithm>

namespace {

// RFC 9110 token characters, for methods and header names.
bool is_tchar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}
// The empty check is needed because all_of is true for an empty range.
bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_tchar); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

const char* reason_phrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

}  // namespace

// Takes the head in pieces cut anywhere, even between CR and LF. Once the state leaves reading it
// stays there: later calls return it unchanged, and bytes after the blank line are not looked at.
RequestReader::State RequestReader::feed(std::string_view bytes) {
    while (state_ == State::reading && !bytes.empty()) {
        std::size_t nl = bytes.find('\n');
        std::size_t take = nl == std::string_view::npos ? bytes.size() : nl + 1;
        // The count includes line ends and is checked before anything is appended, so pending_
        // cannot outgrow the limit. A head of exactly max_head_ bytes still passes.
        if (taken_ + take > max_head_) return state_ = State::too_large;
        taken_ += take;
        if (nl == std::string_view::npos) {
            // An unfinished line waits here, already counted in taken_, until a later call brings
            // its newline.
            pending_.append(bytes);
            break;
        }
        pending_.append(bytes.substr(0, nl));
        bytes.remove_prefix(nl + 1);
        // line is a view into pending_, so pending_ may be cleared only after take_line has copied
        // what it keeps.
        std::string_view line = pending_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        state_ = take_line(line);
        pending_.clear();
    }
    return state_;
}

RequestReader::State RequestReader::take_line(std::string_view line) {
    // Any other control character (a bare CR, a NUL) makes the line unreadable.
    for (char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return State::bad;
    if (first_line_) {
        // method SP request-target SP HTTP/1.x
        first_line_ = false;
        // Exactly two spaces are allowed. In "GET /metrics HTTP/1.1" they are at 3 and 12, so the
        // target is the 8 characters from position 4.
        std::size_t sp1 = line.find(' ');
        std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
        if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return State::bad;
        std::string_view method = line.substr(0, sp1);
        std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        std::string_view version = line.substr(sp2 + 1);
        if (!is_token(method) || target.empty() || target.find('\t') != std::string_view::npos) return State::bad;
        // Control characters and DEL were refused above, so this leaves only printable ASCII in
        // the target.
        for (char c : target)
            if (static_cast<unsigned char>(c) > 0x7E) return State::bad;
        // Any single digit is accepted as the minor version; other major versions are refused.
        if (version.size() != 8 || version.substr(0, 7) != "HTTP/1." || !is_digit(version[7])) return State::bad;
        request_.method = std::string(method);
        request_.target = std::string(target);
        request_.minor_version = version[7] - '0';
        return State::reading;
    }
    // Only a blank line after the request line ends the head. One that comes first is handled by
    // the branch above and is bad, having no spaces.
    if (line.empty()) return State::done;
    // field-name ":" OWS field-value OWS; a folded line (leading space) is refused.
    std::size_t colon = line.find(':');
    // A space is not a token character, so this also refuses "Accept : x" and folded lines.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return State::bad;
    if (equals_ignoring_case(line.substr(0, colon), "accept")) {
        std::string_view value = trim_ows(line.substr(colon + 1));
        // Repeated Accept headers are joined with commas, which means the same as one header
        // listing all the ranges.
        if (!request_.accept.empty() && !value.empty()) request_.accept += ", ";
        request_.accept.append(value);
    }
    return State::reading;
}

// Drops the query, and the scheme and host of an absolute target: "/metrics?x=1" gives "/metrics",
// and an absolute target with no slash after its host gives "/". The result is a view, normally
// into target, so the caller must keep that text alive.
std::string_view request_path(std::string_view target) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() >= scheme.size() && equals_ignoring_case(target.substr(0, scheme.size()), scheme)) {
            target.remove_prefix(scheme.size());
            std::size_t slash = target.find('/');
            target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
            break;
        }
    }
    return target.substr(0, target.find('?'));
}

std::string http_response(int status, std::string_view content_type, std::string_view body, bool head_only,
                          std::string_view extra_headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
    out += "Content-Type: ";
    out += content_type;
    // The length is that of the full body even when head_only leaves it out, since a HEAD answer
    // describes what GET would send.
    out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    // Inserted as it stands, so each extra header must bring its own CRLF.
    out += extra_headers;
    out += "Connection: close\r\n\r\n";
    if (!head_only) out += body;
    return out;
}
