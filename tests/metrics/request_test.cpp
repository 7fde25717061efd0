// Request heads as the endpoint reads them, and what each request gets back.
#include <gtest/gtest.h>

#include <random>

#include "app/metrics/http_request.hpp"
#include "app/metrics/scrape.hpp"

namespace {

using State = RequestReader::State;
using namespace std::string_literals;

// The reader is passed by reference, so it keeps its state after the call.
State read_all(std::string_view bytes, RequestReader& reader) { return reader.feed(bytes); }

// Feeds each head twice to fresh readers, once whole and once byte by byte. The rows cover
// complete heads, unfinished ones, which stay at reading, and malformed ones, which must be bad
// even where no blank line has arrived yet.
TEST(RequestReader, HeadsTable) {
    struct Case {
        // A std::string rather than a C string, so the last row, written with the s suffix, keeps
        // its NUL byte and what follows it.
        std::string bytes;
        State want;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", State::done},
        {"GET /metrics HTTP/1.0\r\n\r\n", State::done},
        {"GET /metrics HTTP/1.1\n\n", State::done},  // bare line feeds, as some tools send
        {"HEAD /metrics?x=1 HTTP/1.1\r\nAccept: */*\r\nUser-Agent: a b\tc\r\n\r\n", State::done},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n", State::reading},
        {"GET /metr", State::reading},
        {"", State::reading},
        // Not HTTP/1.x, answered as soon as the first line ends.
        {"GET /metrics HTTP/2.0\r\n", State::bad},
        {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", State::bad},
        {"GET /metrics\r\n", State::bad},  // HTTP/0.9
        {"GET /metrics HTTP/1.1 extra\r\n", State::bad},
        {"GET  /metrics HTTP/1.1\r\n", State::bad},
        {"GET /metrics HTTP/1.x\r\n", State::bad},
        {"GET /metrics http/1.1\r\n", State::bad},
        {"G@T /metrics HTTP/1.1\r\n", State::bad},
        {"\r\n", State::bad},
        {"GET /met\x01rics HTTP/1.1\r\n", State::bad},
        {"GET /m\xC3\xA9trics HTTP/1.1\r\n", State::bad},
        {"GET /metrics HTTP/1.1\r\nno colon\r\n\r\n", State::bad},
        {"GET /metrics HTTP/1.1\r\nHost : x\r\n\r\n", State::bad},
        {"GET /metrics HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", State::bad},
        {"GET /metrics HTTP/1.1\r\nA: b\rc\r\n\r\n", State::bad},
        {"GET /metrics HTTP/1.1\r\nA: b\0c\r\n\r\n"s, State::bad},
    };
    for (const Case& c : cases) {
        RequestReader whole;
        EXPECT_EQ(whole.feed(c.bytes), c.want) << c.bytes;
        // Byte by byte, as a slow client sends it, the result is the same.
        RequestReader bytewise;
        // The empty row never enters the loop, so its expected state has to be the starting value.
        State s = State::reading;
        // Only the state after the last byte is kept. The HTTP/2 preface turns bad at its first
        // line end and more bytes follow, so the row passes only if a verdict stays fixed once
        // reached.
        for (char ch : c.bytes) s = bytewise.feed(std::string_view(&ch, 1));
        EXPECT_EQ(s, c.want) << "bytewise: " << c.bytes;
    }
}

TEST(RequestReader, TakesMethodTargetVersionAndAccept) {
    RequestReader r;
    // Header names match in either case, and the two Accept lines are joined with a comma and a
    // space, without the blanks around the second value. The bytes after the blank line belong to
    // no head and must not disturb the result.
    ASSERT_EQ(r.feed("HEAD /metrics?a=b HTTP/1.0\r\naccept: application/openmetrics-text\r\nHost: h\r\n"
                     "ACCEPT:  text/plain;q=0.5 \r\n\r\nPOST ignored"),
              State::done);
    EXPECT_EQ(r.request().method, "HEAD");
    EXPECT_EQ(r.request().target, "/metrics?a=b");
    // Only the digit after "HTTP/1." is kept, so 1.0 gives 0.
    EXPECT_EQ(r.request().minor_version, 0);
    EXPECT_EQ(r.request().accept, "application/openmetrics-text, text/plain;q=0.5");
    // More bytes after the head change nothing.
    EXPECT_EQ(r.feed("GET /other HTTP/1.1\r\n\r\n"), State::done);
    EXPECT_EQ(r.request().target, "/metrics?a=b");
}

TEST(RequestReader, HeadLimitIsEightKibibytes) {
    std::string line = "GET /metrics HTTP/1.1\r\n";
    // Builds a complete head of exactly the given size by padding one header. For 8192 bytes, the
    // request line takes 23, the header name with its blank 7 and the two line ends 4, which
    // leaves 8158 letters.
    auto head_of = [&](std::size_t size) {
        std::string filler = "X-Pad: ";
        std::size_t rest = size - line.size() - filler.size() - 4;  // its CRLF and the blank line
        return line + filler + std::string(rest, 'a') + "\r\n\r\n";
    };
    RequestReader exact;
    // The limit itself is still accepted; one byte more, in the next case, is not.
    EXPECT_EQ(read_all(head_of(kMaxRequestHead), exact), State::done);
    RequestReader over;
    EXPECT_EQ(read_all(head_of(kMaxRequestHead + 1), over), State::too_large);
    // A 1 MiB request line is refused once the limit is passed, fed in pieces.
    RequestReader huge;
    State s = huge.feed("GET /");
    std::string chunk(4096, 'a');
    // Starts at 5 for the bytes of "GET /" already sent.
    std::size_t fed = 5;
    while (s == State::reading && fed < (1u << 20)) {
        s = huge.feed(chunk);
        fed += chunk.size();
    }
    EXPECT_EQ(s, State::too_large);
    // The refusal must come with the chunk that crosses the limit. With 8192 as the limit, the
    // totals run 5, 4101, 8197, so the third one is refused, well under the bound of 12288.
    EXPECT_LE(fed, kMaxRequestHead + chunk.size());
}

TEST(RequestReader, RandomBytesNeverPassForARequest) {
    // The fixed seed makes every run try the same bytes, so a round number in a failure can be
    // reproduced.
    std::mt19937 rng(20240622);
    for (int round = 0; round < 2000; ++round) {
        std::size_t size = rng() % 12000;
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() % 256);
        RequestReader r;
        State s = State::reading;
        std::size_t at = 0;
        while (at < bytes.size() && s == State::reading) {
            // Pieces of 1 to 3000 bytes, cut to what is left, put the boundaries between calls at
            // varying places.
            std::size_t n = std::min<std::size_t>(1 + rng() % 3000, bytes.size() - at);
            s = r.feed(std::string_view(bytes).substr(at, n));
            at += n;
        }
        EXPECT_NE(s, State::done) << "round " << round;
        // A reader may still wait for more only while the bytes taken fit within the limit. An
        // empty input ends here too, with nothing fed.
        if (s == State::reading) {
            EXPECT_LE(at, kMaxRequestHead);
        }
    }
}

// The query is cut off, and an absolute URL loses its scheme, in either case, and its host; a URL
// without a path gives "/". Dot segments are not resolved, so "/metrics/../metrics" stays
// different from "/metrics".
TEST(RequestPath, TargetsTable) {
    struct Case {
        const char* target;
        const char* path;
    } cases[] = {
        {"/metrics", "/metrics"},
        {"/metrics?name[]=x", "/metrics"},
        {"http://10.0.0.5:9101/metrics", "/metrics"},
        {"HTTP://host/metrics?x", "/metrics"},
        {"http://host", "/"},
        {"/metrics/../metrics", "/metrics/../metrics"},
        {"/../../etc/passwd", "/../../etc/passwd"},
        {"*", "*"},
    };
    for (const Case& c : cases) EXPECT_EQ(request_path(c.target), c.path) << c.target;
}

// The parts of a response the tests look at.
struct Parsed {
    std::string status_line;
    std::string headers;  // with their CRLFs
    std::string body;
};
// Expects a complete response. In "S\r\nA: b\r\n\r\nhi" the first line ends at 1 and the blank
// line is found at 7, so the headers are the 6 characters from 3, their CRLF included, and the
// body starts at 11.
Parsed split(const std::string& response) {
    std::size_t eol = response.find("\r\n");
    std::size_t end = response.find("\r\n\r\n");
    return {response.substr(0, eol), response.substr(eol + 2, end + 2 - (eol + 2)), response.substr(end + 4)};
}

// Pairs each request with its status, one header and a piece of the body, and checks that the GPUs
// are read only for requests that get a 200. The rows also fix the order of the checks: POST to an
// unknown path is 404, not 405, so the path is judged before the method. Methods are
// case-sensitive, which is why "get" is refused.
TEST(AnswerRequest, StatusesTable) {
    int snapshots = 0;
    // The source counts its calls through a reference to snapshots, which shows whether an answer
    // needed the GPUs' state.
    SnapshotSource source = [&] {
        ++snapshots;
        MetricsSnapshot s;
        s.gpus.push_back({"card1 amdgpu", "hwmon", true, 42, 1, 0, false, true, 1});
        return s;
    };
    struct Case {
        std::string request;
        const char* status_line;
        const char* header;  // a header line the response must carry
        // An empty string is found in any body, so such rows leave the body unchecked.
        const char* body_part;
        bool snapshot;  // the GPUs' state was taken
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "Content-Type: text/plain; version=0.0.4; charset=utf-8",
         "voltrace_gpu_power_watts{gpu=\"card1 amdgpu\",source=\"hwmon\"} 42\n", true},
        {"GET /metrics HTTP/1.1\r\nAccept: application/openmetrics-text; version=1.0.0\r\n\r\n", "HTTP/1.1 200 OK",
         "Content-Type: application/openmetrics-text; version=1.0.0; charset=utf-8", "# EOF\n", true},
        {"GET http://127.0.0.1:9101/metrics?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "Connection: close", "", true},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405 Method Not Allowed",
         "Allow: GET, HEAD", "", false},
        {"DELETE /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD", "", false},
        {"get /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD", "", false},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Content-Type: text/plain; charset=utf-8", "/metrics",
         false},
        {"GET /metrics/../metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Connection: close", "", false},
        {"GET /../../etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Connection: close", "", false},
        {"POST /../x HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "Connection: close", "", false},
        {"GET /metrics HTTP/3.0\r\n\r\n", "HTTP/1.1 400 Bad Request", "Connection: close", "", false},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n", "HTTP/1.1 400 Bad Request", "Connection: close", "", false},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 431 Request Header Fields Too Large",
         "Connection: close", "", false},
    };
    for (const Case& c : cases) {
        snapshots = 0;
        RequestReader reader;
        // The returned state is not needed: answer_request takes the reader and derives the status
        // from what it holds.
        reader.feed(c.request);
        int status = 0;
        Parsed p = split(answer_request(reader, source, "1.0.0", &status));
        EXPECT_EQ(p.status_line, c.status_line) << c.request.substr(0, 60);
        // Skips the nine characters of "HTTP/1.1 ", so atoi reads the status number and stops at
        // the blank after it.
        EXPECT_EQ(status, std::atoi(c.status_line + 9));
        // The appended CRLF makes the match run to the end of the header line, so a longer value
        // does not pass.
        EXPECT_NE(p.headers.find(std::string(c.header) + "\r\n"), std::string::npos) << p.headers;
        EXPECT_NE(p.headers.find("Connection: close\r\n"), std::string::npos);
        EXPECT_NE(p.headers.find("Content-Length: " + std::to_string(p.body.size()) + "\r\n"), std::string::npos);
        EXPECT_NE(p.body.find(c.body_part), std::string::npos) << p.body;
        EXPECT_EQ(snapshots, c.snapshot ? 1 : 0) << c.request.substr(0, 60);
    }
}

TEST(AnswerRequest, HeadSendsTheHeadersOfGet) {
    // Returns the same state on each call; otherwise the two Content-Length values could differ
    // and the comparison below would mean nothing.
    auto source = [] { return MetricsSnapshot{{{"card1 amdgpu", "hwmon", true, 42, 1, 0, false, true, 1}}}; };
    RequestReader get, head;
    get.feed("GET /metrics HTTP/1.1\r\n\r\n");
    head.feed("HEAD /metrics HTTP/1.1\r\n\r\n");
    Parsed g = split(answer_request(get, source, "1.0.0"));
    Parsed h = split(answer_request(head, source, "1.0.0"));
    EXPECT_EQ(h.status_line, "HTTP/1.1 200 OK");
    // Equal headers include Content-Length, so HEAD announces the size of the body that GET would
    // send while sending none.
    EXPECT_EQ(h.headers, g.headers);
    EXPECT_TRUE(h.body.empty());
    EXPECT_FALSE(g.body.empty());
}

}  // namespace
