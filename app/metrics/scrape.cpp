/*
 * Turns a finished reader into a complete response. The checks run from the reader's state to the
 * path and then the method, so a POST to another path gets 404, not 405. The snapshot is taken
 * only after all of them pass.
 */
#include "app/metrics/scrape.hpp"

#include "app/metrics/exposition.hpp"

namespace {
constexpr const char* kPlainText = "text/plain; charset=utf-8";
}

std::string answer_request(const RequestReader& reader, const SnapshotSource& snapshot, std::string_view version,
                           int* status) {
    // Sets the status together with the response, so the two agree on each early return.
    auto error = [&](int code, std::string_view body, std::string_view extra = {}) {
        if (status) *status = code;
        return http_response(code, kPlainText, body, false, extra);
    };
    if (reader.state() == RequestReader::State::too_large) return error(431, "request head too large\n");
    if (reader.state() != RequestReader::State::done) return error(400, "not an HTTP/1.x request\n");
    const HttpRequest& request = reader.request();
    if (request_path(request.target) != "/metrics") return error(404, "voltrace serves its metrics at /metrics\n");
    bool head = request.method == "HEAD";
    if (!head && request.method != "GET") return error(405, "only GET and HEAD\n", "Allow: GET, HEAD\r\n");
    if (status) *status = 200;
    MetricsFormat format = negotiate_format(request.accept);
    // Vary tells caches that the body depends on the Accept header, so one format is not served to
    // a client that asked for another.
    return http_response(200, content_type(format), render_metrics(snapshot(), format, version), head,
                         "Vary: Accept\r\n");
}
