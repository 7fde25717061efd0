// The --metrics endpoint: a thread of its own that answers scrapes from a
// snapshot of the GPUs' state, so a scrape never waits on a GPU, and that
// keeps every client within fixed limits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "app/metrics/listen_address.hpp"
#include "app/metrics/scrape.hpp"
#include "app/metrics/socket.hpp"

struct MetricsServerLimits {
    std::size_t max_connections = 32;  // more are closed at once
    std::size_t max_head = kMaxRequestHead;
    double request_s = 5;   // from the connection to the end of its request head
    double response_s = 5;  // to take the whole response
    double linger_s = 1;    // reading what the client still sends, so the response is not reset away
};

// Monotonic seconds.
using MetricsClock = std::function<double()>;
double steady_seconds();

// Counts since start, for tests and benchmarks.
struct MetricsServerStats {
    std::uint64_t accepted = 0;   // connections taken up
    std::uint64_t refused = 0;    // closed at once: all places taken
    std::uint64_t timed_out = 0;  // closed at a deadline
    std::uint64_t answered = 0;   // responses begun
    std::uint64_t open = 0;       // connections open now
};

class MetricsServer {
public:
    MetricsServer() = default;
    ~MetricsServer() { stop(); }
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Listens on address and starts the thread. False with error set to
    // "cannot listen on <address>:<port>: <reason>".
    bool start(const ListenAddress& address, SnapshotSource snapshot, std::string version, std::string& error,
               MetricsServerLimits limits = {}, MetricsClock clock = steady_seconds);
    // "http://127.0.0.1:9101/metrics", with the port it listens on.
    std::string url() const;
    std::uint16_t port() const { return port_; }
    // Makes the thread look at its clock again (a test that stepped it).
    void poke();
    // Ends the thread and closes the listener and every connection.
    void stop();
    MetricsServerStats stats() const;

private:
    void run();

    ListenAddress address_;
    std::uint16_t port_ = 0;
    SocketHandle listener_ = kNoSocket;
    SocketWaker waker_;
    SnapshotSource snapshot_;
    std::string version_;
    MetricsServerLimits limits_;
    MetricsClock clock_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    struct Counters {
        std::atomic<std::uint64_t> accepted{0}, refused{0}, timed_out{0}, answered{0}, open{0};
    } counters_;
};
