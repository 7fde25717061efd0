// The HTTP/1.x request head, read as it arrives, and the responses the
// metrics endpoint sends. Nothing here touches a socket.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxRequestHead = 8192;  // bytes, request line and headers

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: "/metrics", "/metrics?x=1", "http://host/metrics"
    int minor_version = 1;
    std::string accept;  // every Accept header's value, joined by ", "
};

// Takes the bytes of one request head as they come, checking each line when
// its end arrives, and keeps at most the limit of them.
class RequestReader {
public:
    enum class State {
        reading,    // the head has not ended yet
        done,       // request() holds the head; anything after it is ignored
        too_large,  // no end within the limit
        bad,        // not an HTTP/1.x request head
    };

    explicit RequestReader(std::size_t max_head = kMaxRequestHead) : max_head_(max_head) {}

    // Takes more bytes; after a state other than reading, further bytes are ignored.
    State feed(std::string_view bytes);
    State state() const { return state_; }
    const HttpRequest& request() const { return request_; }

private:
    // Checks one complete line (without its line end) and takes what it says.
    State take_line(std::string_view line);

    std::size_t max_head_;
    std::string pending_;    // the current line's bytes so far
    std::size_t taken_ = 0;  // bytes of the head taken, complete lines and pending
    bool first_line_ = true;
    State state_ = State::reading;
    HttpRequest request_;
};

// The path a request target names: the query dropped, an absolute form's
// scheme and authority too.
std::string_view request_path(std::string_view target);

// A complete response with Connection: close; a HEAD gets the headers only
// (Content-Length still the body's). extra_headers are whole lines, each
// ending with CRLF.
std::string http_response(int status, std::string_view content_type, std::string_view body, bool head_only,
                          std::string_view extra_headers = {});
