// The metrics server over real sockets, fed with a fixed state: scrapes,
// where it listens, and clients that try to hurt it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "app/metrics/exposition.hpp"
#include "app/metrics/metrics_server.hpp"
#include "tests/metrics/exposition_check.hpp"
#include "tests/support/memory.hpp"
#include "tests/support/tcp_client.hpp"

namespace {

// Serves both as the state behind the servers and as the input for the expected bodies, so its
// values must stay the same from call to call.
MetricsSnapshot two_gpus() {
    MetricsSnapshot s;
    s.gpus.push_back({"card1 amdgpu", "hwmon", true, 42.5, 1234.5, 250, false, true, 17});
    s.gpus.push_back({"NVML 0 Tesla", "nvml", true, 61.25, 10, 300, false, true, 4});
    return s;
}

// Waits for a condition; the bound is only a safety net.
template <class F>
bool eventually(F condition, double seconds = 30) {
    // Measured in real time, independent of a SteppedClock, so a test whose server clock stands
    // still can still give up here.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        // The condition is tested before the time, so one that already holds succeeds even with no
        // time left.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A clock the test steps; the server reads it from its own thread.
struct SteppedClock {
    // Atomic because the test writes it while the server's thread reads it. Tests below add whole
    // seconds to the starting value of 1000.
    std::atomic<double> now{1000};
    MetricsClock clock() {
        // Captures this, so the SteppedClock must outlive the server that uses it; the tests
        // declare it before their Served.
        return [this] { return now.load(); };
    }
};

// A running server with a fixed state, for one test. The constructor starts it on a port the
// system chooses unless an address is given, and get() and connect() reach it over the IPv4
// loopback. The source handed to the server reads snapshot_ through this, which ties the server to
// this object.
class Served {
public:
    explicit Served(MetricsSnapshot snapshot = two_gpus(), MetricsClock clock = steady_seconds,
                    const char* address = "0")
        : snapshot_(std::move(snapshot)) {
        ListenAddress a;
        EXPECT_TRUE(parse_listen_address(address, a));
        std::string error;
        auto source = [this] { return snapshot_; };
        ok_ = server.start(a, source, "1.0.0", error, {}, std::move(clock));
        // An ASSERT macro returns from its function and cannot be used in a constructor, so the
        // outcome is kept in ok_ for the test to assert.
        EXPECT_TRUE(ok_) << error;
    }
    bool ok() const { return ok_; }
    std::uint16_t port() const { return server.port(); }
    mktest::HttpReply get(std::string_view method = "GET", std::string_view path = "/metrics",
                          std::string_view headers = {}) {
        return mktest::http_request("127.0.0.1", port(), method, path, headers);
    }
    // Returns once the connection stands. The caller owns the socket and closes it.
    SocketHandle connect() {
        SocketHandle s = connect_tcp("127.0.0.1", false, port());
        EXPECT_TRUE(wait_connected(s, 30000));
        return s;
    }

    MetricsServer server;

private:
    MetricsSnapshot snapshot_;
    bool ok_ = false;
};

// A bare port means the IPv4 loopback, and an IPv6 address needs brackets. Refused are names
// instead of numeric addresses, signs, blanks, a missing port and ports above 65535.
TEST(ListenAddress, ValuesTable) {
    struct Case {
        const char* text;
        bool ok;
        const char* host = "";
        bool ipv6 = false;
        int port = 0;
        const char* shown = "";
    } cases[] = {
        {"9101", true, "127.0.0.1", false, 9101, "127.0.0.1:9101"},
        {"0", true, "127.0.0.1", false, 0, "127.0.0.1:0"},
        {"65535", true, "127.0.0.1", false, 65535, "127.0.0.1:65535"},
        {"0.0.0.0:9101", true, "0.0.0.0", false, 9101, "0.0.0.0:9101"},
        {"192.168.1.20:80", true, "192.168.1.20", false, 80, "192.168.1.20:80"},
        {"[::]:9101", true, "::", true, 9101, "[::]:9101"},
        {"[::1]:9101", true, "::1", true, 9101, "[::1]:9101"},
        {"[2001:db8::5]:1", true, "2001:db8::5", true, 1, "[2001:db8::5]:1"},
        {"", false},
        {"abc", false},
        {"65536", false},
        {"-1", false},
        {"+80", false},
        {" 80", false},
        {"123456", false},
        {"localhost:9101", false},
        {"::1:9101", false},
        {"[::1]", false},
        {"[::1]:", false},
        {"1.2.3:80", false},
        {"1.2.3.4:", false},
        {"[1.2.3.4]:80", false},
        {":9101", false},
        {"256.1.1.1:80", false},
    };
    for (const Case& c : cases) {
        ListenAddress a;
        // A marker value: a refused text must leave it at 7, which shows that the parser writes
        // its result only on success.
        a.port = 7;
        ASSERT_EQ(parse_listen_address(c.text, a), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(a.port, 7) << "a refused value leaves the address alone: " << c.text;
            continue;
        }
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.ipv6, c.ipv6);
        EXPECT_EQ(a.port, c.port);
        // The printed form puts the brackets back around an IPv6 host, so it can be parsed again.
        EXPECT_EQ(address_text(a, a.port), c.shown);
    }
}

TEST(MetricsServer, AnswersScrapesInBothFormats) {
    Served served;
    ASSERT_TRUE(served.ok());
    EXPECT_NE(served.port(), 0);
    EXPECT_EQ(served.server.url(), "http://127.0.0.1:" + std::to_string(served.port()) + "/metrics");

    mktest::HttpReply text = served.get();
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.headers["content-type"], "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(text.headers["connection"], "close");
    EXPECT_EQ(text.body, render_metrics(two_gpus(), MetricsFormat::prometheus_text, "1.0.0"));

    mktest::HttpReply om = served.get("GET", "/metrics",
                                      "Accept: application/openmetrics-text;version=1.0.0,text/plain;q=0.5\r\n");
    EXPECT_EQ(om.status, 200);
    EXPECT_EQ(om.headers["content-type"], "application/openmetrics-text; version=1.0.0; charset=utf-8");
    mktest::Exposition e = mktest::parse_exposition(om.body, true);
    // The condition avoids indexing an empty error list, since the message names only the first
    // error.
    EXPECT_TRUE(e.errors.empty()) << (e.errors.empty() ? "" : e.errors[0]);
    // sample() gives a pointer, so its presence is asserted before the next line follows it.
    ASSERT_TRUE(e.sample("voltrace_gpu_power_watts", "NVML 0 Tesla"));
    EXPECT_EQ(e.sample("voltrace_gpu_power_watts", "NVML 0 Tesla")->value, 61.25);

    mktest::HttpReply head = served.get("HEAD");
    EXPECT_EQ(head.status, 200);
    // Without an Accept header HEAD is answered for the text format, so its length must equal that
    // of the first body, not of the OpenMetrics one.
    EXPECT_EQ(head.headers["content-length"], std::to_string(text.body.size()));
    EXPECT_TRUE(head.body.empty());

    EXPECT_EQ(served.get("GET", "/").status, 404);
    EXPECT_EQ(served.get("POST").status, 405);
    EXPECT_EQ(served.get("POST").headers["allow"], "GET, HEAD");
}

TEST(MetricsServer, APortInUseIsReported) {
    Served first;
    ASSERT_TRUE(first.ok());
    ListenAddress same;
    // Only the port is set; the default host is the loopback address, as the expected message
    // shows.
    same.port = first.port();
    MetricsServer second;
    std::string error;
    EXPECT_FALSE(second.start(same, two_gpus, "1.0.0", error));
    std::string prefix = "cannot listen on 127.0.0.1:" + std::to_string(first.port()) + ": ";
    // Only the beginning is compared, because the system's wording after it varies.
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
    EXPECT_GT(error.size(), prefix.size()) << "the system's reason follows";

    ListenAddress elsewhere;  // TEST-NET-1: an address no machine of ours has
    ASSERT_TRUE(parse_listen_address("192.0.2.1:0", elsewhere));
    EXPECT_FALSE(second.start(elsewhere, two_gpus, "1.0.0", error));
    // Searching backwards from position 0 can match only at the start, so this also shows that the
    // new message replaced the earlier one instead of being added to it.
    EXPECT_EQ(error.rfind("cannot listen on 192.0.2.1:0: ", 0), 0u) << error;
}

// 127.0.0.2 is the loopback too, but not the address the default binds: a
// server on every address answers there, the default one does not.
TEST(MetricsServer, DefaultListensOnTheLoopbackAddressOnly) {
    Served loopback;
    Served everywhere(two_gpus(), steady_seconds, "0.0.0.0:0");
    ASSERT_TRUE(loopback.ok() && everywhere.ok());
    EXPECT_EQ(mktest::http_request("127.0.0.2", everywhere.port()).status, 200);
    SocketHandle s = connect_tcp("127.0.0.2", false, loopback.port());
    // The refusal may show at once, as no socket, or later, when the pending connection fails;
    // both count.
    EXPECT_FALSE(s != kNoSocket && wait_connected(s, 30000));
    close_socket(s);
    // The server still answers at its own address, so the failure above was not a dead server.
    EXPECT_EQ(mktest::http_request("127.0.0.1", loopback.port()).status, 200);
}

TEST(MetricsServer, ListensOnIpv6) {
    ListenAddress a;
    ASSERT_TRUE(parse_listen_address("[::1]:0", a));
    MetricsServer server;
    std::string error;
    // A machine without an IPv6 loopback skips the test instead of failing it. From here on IPv6
    // is known to work, so the second start is asserted.
    if (!server.start(a, two_gpus, "1.0.0", error)) GTEST_SKIP() << "no IPv6 loopback here: " << error;
    EXPECT_EQ(server.url(), "http://[::1]:" + std::to_string(server.port()) + "/metrics");
    EXPECT_EQ(mktest::http_request("::1", server.port(), "GET", "/metrics", {}, true).status, 200);
    // The same object is started again below, which requires it to be stopped first.
    server.stop();

    // Every address, IPv6 and IPv4 alike.
    ASSERT_TRUE(parse_listen_address("[::]:0", a));
    ASSERT_TRUE(server.start(a, two_gpus, "1.0.0", error)) << error;
    EXPECT_EQ(mktest::http_request("::1", server.port(), "GET", "/metrics", {}, true).status, 200);
    EXPECT_EQ(mktest::http_request("127.0.0.1", server.port()).status, 200);
}

TEST(MetricsServer, TwoHundredConnectionsAtOnceGetThirtyTwoPlaces) {
    // The server's clock stands still: the clients below are asked one after
    // the other, and on a busy machine the last of the 32 would otherwise
    // reach the server after its five seconds for a request.
    SteppedClock clock;
    Served served(two_gpus(), clock.clock());
    ASSERT_TRUE(served.ok());
    std::vector<SocketHandle> clients;
    for (int i = 0; i < 200; ++i) clients.push_back(connect_tcp("127.0.0.1", false, served.port()));
    // Connections are counted by the server's own thread, so the test waits until all 200 are
    // accounted for before it looks at the split.
    ASSERT_TRUE(eventually([&] {
        MetricsServerStats s = served.server.stats();
        return s.accepted + s.refused == 200;
    })) << "accepted " << served.server.stats().accepted << ", refused " << served.server.stats().refused;
    MetricsServerStats s = served.server.stats();
    EXPECT_EQ(s.accepted, 32u);
    EXPECT_EQ(s.refused, 168u);
    EXPECT_EQ(s.open, 32u);

    int answered = 0, closed = 0;
    for (SocketHandle c : clients) {
        // Each client sends the request, although 168 of them were already turned away. Those must
        // see a close without a single byte, while the 32 accepted ones get a full answer.
        mktest::Received r = mktest::exchange(c, "GET /metrics HTTP/1.1\r\n\r\n", 30);
        EXPECT_TRUE(r.closed);
        mktest::HttpReply reply = mktest::parse_reply(r.bytes);
        if (reply.status == 200) ++answered;
        else if (r.bytes.empty()) ++closed;
        close_socket(c);
    }
    EXPECT_EQ(answered, 32);
    EXPECT_EQ(closed, 168);
    // Once the clients are done the places must be free again, which the extra scrape after this
    // confirms.
    EXPECT_TRUE(eventually([&] { return served.server.stats().open == 0; }));
    EXPECT_EQ(served.get().status, 200);
}

// The limit runs from the connection, not from the last byte. Both clients connect at 1000 and
// send one byte each at 1000, 1001, 1002 and 1003. At 1004.9 a completed request is still
// answered; at 1005 the other client is cut off, although its last byte is only two seconds old.
TEST(MetricsServer, AClientHasFiveSecondsForItsRequest) {
    SteppedClock clock;
    Served served(two_gpus(), clock.clock());
    ASSERT_TRUE(served.ok());
    const std::string request = "GET /metrics HTTP/1.1\r\n\r\n";
    SocketHandle in_time = served.connect();
    SocketHandle late = served.connect();
    // Both must be accepted before the clock moves, or their five seconds would start at a later
    // time.
    ASSERT_TRUE(eventually([&] { return served.server.stats().accepted == 2; }));
    // One byte a second on the server's clock.
    for (int second = 0; second < 4; ++second) {
        for (SocketHandle c : {in_time, late})
            ASSERT_EQ(send_some(c, request.data() + second, 1), 1);
        clock.now = clock.now + 1;
        // Changing the number wakes nobody, so each step of the clock is followed by poke().
        served.server.poke();
    }
    clock.now = 1004.9;
    served.server.poke();
    // The loop sent the first four bytes, "GET ", so the rest starts at index 4.
    mktest::Received answered = mktest::exchange(in_time, request.substr(4), 30);
    EXPECT_EQ(mktest::parse_reply(answered.bytes).status, 200);

    clock.now = 1005;
    served.server.poke();
    mktest::Received cut = mktest::read_to_close(late, 30);
    EXPECT_TRUE(cut.closed);
    EXPECT_EQ(cut.bytes, "") << "a slow client is closed, not answered";
    EXPECT_EQ(served.server.stats().timed_out, 1u);
    close_socket(in_time);
    close_socket(late);
}

TEST(MetricsServer, AClientThatTakesNoResponseIsClosedAfterFiveSeconds) {
    // A body larger than what the sockets' buffers hold between us.
    MetricsSnapshot big;
    for (int i = 0; i < 40000; ++i)
        big.gpus.push_back({"card" + std::to_string(i) + " amdgpu", "hwmon", true, 40, 1e6, 250, false, true, 1u << 30});
    // Rendered from the same state as the server's answer, this is the size a complete body would
    // have.
    std::size_t body_size = render_metrics(big, MetricsFormat::prometheus_text, "1.0.0").size();
    SteppedClock clock;
    Served served(big, clock.clock());
    ASSERT_TRUE(served.ok());
    SocketHandle c = served.connect();
    // 25 is the length of the whole request, 21 characters and two CRLFs, so a single call must
    // take all of it.
    ASSERT_EQ(send_some(c, "GET /metrics HTTP/1.1\r\n\r\n", 25), 25);
    // The answer is counted while the client has read nothing, so the clock steps only after the
    // response has been made.
    ASSERT_TRUE(eventually([&] { return served.server.stats().answered == 1; }));
    clock.now = clock.now + 5;
    served.server.poke();
    ASSERT_TRUE(eventually([&] { return served.server.stats().timed_out == 1; }));
    mktest::Received r = mktest::read_to_close(c, 30);
    EXPECT_TRUE(r.closed);
    // Fewer bytes than the body alone prove that the response was cut off, not delivered late.
    EXPECT_LT(r.bytes.size(), body_size);
    close_socket(c);
}

// One round of hostile clients; each must end, answered or closed, without
// the server's help of a deadline.
void hostile_round(Served& served, std::mt19937& rng) {
    struct Case {
        std::string name;
        std::string bytes;
        // Random bytes can break a rule, pass the size limit or end before either, hence the three
        // accepted outcomes.
        int status;  // 0: any of 400 and 431, or closed without an answer
    };
    std::vector<Case> cases = {
        {"1 MiB request line", "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n", 431},
        {"POST", "POST /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 405},
        {"a path with ..", "GET /metrics/../../etc/passwd HTTP/1.1\r\n\r\n", 404},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400},
        {"many headers", "GET /metrics HTTP/1.1\r\n" + std::string(20000, 'X') + "\r\n\r\n", 431},
    };
    for (int i = 0; i < 20; ++i) {
        // Lengths run from 0 to 19999, so some inputs stay below the limit for a head and others
        // exceed it.
        std::string junk(rng() % 20000, '\0');
        for (char& ch : junk) ch = static_cast<char>(rng() % 256);
        cases.push_back({"random bytes " + std::to_string(i), junk, 0});
    }
    for (const Case& c : cases) {
        SocketHandle s = served.connect();
        // Our side ends after the bytes, so a head that never ends is
        // closed at once rather than at its deadline.
        mktest::Received r = mktest::exchange(s, c.bytes, 30, true);
        close_socket(s);
        EXPECT_TRUE(r.closed) << c.name;
        // The status is taken from whatever arrived before the close; the close itself is checked
        // separately above.
        int status = mktest::parse_reply(r.bytes).status;
        if (c.status) {
            EXPECT_EQ(status, c.status) << c.name;
        } else {
            EXPECT_TRUE(status == 400 || status == 431 || r.bytes.empty()) << c.name << ": " << status;
        }
    }
}

TEST(MetricsServer, HostileClientsLeaveItAnsweringWithoutGrowing) {
    // No deadline passes on the server's clock: every client must be ended
    // by what it sent, however slowly a busy machine runs the rounds.
    SteppedClock clock;
    Served served(two_gpus(), clock.clock());
    ASSERT_TRUE(served.ok());
    // One generator runs through all the rounds, so each round sends different random bytes, yet
    // the whole test repeats exactly.
    std::mt19937 rng(22);
    hostile_round(served, rng);  // the first round warms up what is allocated once
    long long before = mktest::resident_bytes();
    // Four rounds of 25 clients each. Keeping just their 1 MiB request lines would take 4 MiB,
    // twice the growth allowed below.
    for (int round = 0; round < 4; ++round) hostile_round(served, rng);
    long long after = mktest::resident_bytes();
    // A reading of 0 or less would make the comparison below meaningless.
    ASSERT_GT(before, 0);
    if (mktest::kResidentMemoryShowsGrowth) {
        EXPECT_LT(after - before, 2ll << 20) << "resident memory grew from " << before << " to " << after;
    } else {
        std::printf("resident memory not checked: AddressSanitizer keeps freed memory\n");
    }
    // The clock never moved, so a timeout here would mean that a client had been ended by a
    // deadline after all.
    EXPECT_EQ(served.server.stats().timed_out, 0u);
    EXPECT_TRUE(eventually([&] { return served.server.stats().open == 0; }));

    auto start = std::chrono::steady_clock::now();
    mktest::HttpReply after_all = served.get();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(after_all.status, 200);
    // The body must be identical to a fresh rendering, so the earlier clients left no trace in
    // what is served.
    EXPECT_EQ(after_all.body, render_metrics(two_gpus(), MetricsFormat::prometheus_text, "1.0.0"));
    std::printf("a scrape after the hostile clients took %.1f ms\n", took * 1000);
}

TEST(MetricsServer, StopsWithClientsConnected) {
    SteppedClock clock;  // no deadline passes: every client is still there at the stop
    // Held by pointer so that the test can destroy the server while the clock and the clients'
    // sockets live on.
    auto served = std::make_unique<Served>(two_gpus(), clock.clock());
    ASSERT_TRUE(served->ok());
    SocketHandle idle = served->connect();
    SocketHandle half = served->connect();
    ASSERT_EQ(send_some(half, "GET /metr", 9), 9);
    SocketHandle answered = served->connect();
    ASSERT_EQ(send_some(answered, "GET /metrics HTTP/1.1\r\n\r\n", 25), 25);
    // The server must have taken in all three clients first, one silent, one with half a request
    // and one answered but still open. Otherwise the stop could come before it knew of them.
    ASSERT_TRUE(eventually([&] {
        MetricsServerStats s = served->server.stats();
        return s.open == 3 && s.answered == 1;
    }));
    served.reset();  // stops the server
    for (SocketHandle c : {idle, half, answered}) {
        // Each client must see its connection end; for the answered one, the reply is read first
        // and the close follows.
        mktest::Received r = mktest::read_to_close(c, 30);
        EXPECT_TRUE(r.closed);
        close_socket(c);
    }
}

}  // namespace
