// One thread waits on the listener, a wake-up and every connection. A
// connection lives through three phases, each with a deadline: its request
// head, our response, and a short linger that reads (and drops) whatever the
// client still sends, so closing does not reset the response away.
#include "app/metrics/metrics_server.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// One client's state, owned by the server thread. It moves from request to response to linger, and
// any phase can go straight to closed. A closed entry stays in the vector until the end of the
// turn.
struct Connection {
    enum class Phase { request, response, linger, closed };
    SocketHandle socket = kNoSocket;
    Phase phase = Phase::request;
    // An absolute time on the server's clock, set when a phase begins and not moved by traffic, so
    // a client that sends one byte at a time gains nothing.
    double deadline_s = 0;
    RequestReader reader;
    std::string response;
    std::size_t sent = 0;
};

// Reads per wake-up from one connection, so a client that keeps sending
// cannot hold the thread.
constexpr int kReadsPerTurn = 16;

}  // namespace

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Everything the thread reads is set before the thread is created, so run() needs no lock for it.
// On failure no thread exists, and stop() returns at once.
bool MetricsServer::start(const ListenAddress& address, SnapshotSource snapshot, std::string version,
                          std::string& error, MetricsServerLimits limits, MetricsClock clock) {
    std::string reason;
    listener_ = listen_tcp(address.host, address.ipv6, address.port, port_, reason);
    if (listener_ == kNoSocket || !make_waker(waker_, reason)) {
        // Names the port asked for, since port_ holds a bound port only after listening succeeded.
        error = "cannot listen on " + address_text(address, address.port) + ": " + reason;
        close_socket(listener_);
        listener_ = kNoSocket;
        return false;
    }
    address_ = address;
    snapshot_ = std::move(snapshot);
    version_ = std::move(version);
    limits_ = limits;
    clock_ = std::move(clock);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

std::string MetricsServer::url() const { return "http://" + address_text(address_, port_) + "/metrics"; }

void MetricsServer::poke() {
    if (waker_.write_end != kNoSocket) wake(waker_);
}

void MetricsServer::stop() {
    if (!thread_.joinable()) return;
    // The flag goes up before the wake-up, so the woken thread finds it set. The sockets are
    // closed only after the join, because run() waits on them until it ends.
    stopping_ = true;
    wake(waker_);
    thread_.join();
    close_socket(listener_);
    listener_ = kNoSocket;
    close_waker(waker_);
}

// Each counter is loaded on its own, so the set is not one instant's picture. accepted is read
// before open, matching the order in which run() stores them.
MetricsServerStats MetricsServer::stats() const {
    MetricsServerStats s;
    s.accepted = counters_.accepted;
    s.refused = counters_.refused;
    s.timed_out = counters_.timed_out;
    s.answered = counters_.answered;
    s.open = counters_.open;
    return s;
}

void MetricsServer::run() {
    std::vector<Connection> connections;
    connections.reserve(limits_.max_connections);
    std::vector<SocketWait> waits;
    char buf[4096];

    // Only marks the entry: erasing it here would shift the connections against their places in
    // waits.
    auto close = [&](Connection& c) {
        close_socket(c.socket);
        c.phase = Connection::Phase::closed;
    };
    auto send_response = [&](Connection& c, double now) {
        // Sends until done or the socket has no room. If 4000 of 10000 bytes went out, sent stays
        // 4000 and the next writable turn goes on from there.
        while (c.sent < c.response.size()) {
            long n = send_some(c.socket, c.response.data() + c.sent, c.response.size() - c.sent);
            if (n == kWouldBlock) return;
            if (n < 0) return close(c);
            c.sent += static_cast<std::size_t>(n);
        }
        shutdown_send(c.socket);
        // The swap gives the memory back, which clear() would not have to do; a lingering
        // connection needs no body.
        std::string().swap(c.response);
        c.phase = Connection::Phase::linger;
        c.deadline_s = now + limits_.linger_s;
    };
    // Reads until the head is complete, then answers in the same turn without waiting for the
    // socket to become writable. A connection already in its response phase skips the loop and
    // only sends.
    auto serve = [&](Connection& c, double now) {
        for (int turn = 0; turn < kReadsPerTurn && c.phase != Connection::Phase::response; ++turn) {
            long n = receive_some(c.socket, buf, sizeof buf);
            if (n == kWouldBlock) return;
            if (n <= 0) return close(c);  // gone before its request ended, or done lingering
            if (c.phase != Connection::Phase::request) continue;
            if (c.reader.feed(std::string_view(buf, static_cast<std::size_t>(n))) == RequestReader::State::reading)
                continue;
            c.response = answer_request(c.reader, snapshot_, version_);
            c.reader = RequestReader(limits_.max_head);  // the head is no longer needed
            ++counters_.answered;
            c.phase = Connection::Phase::response;
            c.deadline_s = now + limits_.response_s;
        }
        if (c.phase == Connection::Phase::response) send_response(c, now);
    };

    while (!stopping_) {
        waits.clear();
        waits.push_back({waker_.read_end, true, false});
        waits.push_back({listener_, true, false});
        // Without connections it stays infinite and the wait has no limit: only the listener or
        // the waker ends it.
        double next_deadline = INFINITY;
        for (const Connection& c : connections) {
            bool writing = c.phase == Connection::Phase::response;
            waits.push_back({c.socket, !writing, writing});
            next_deadline = std::min(next_deadline, c.deadline_s);
        }
        int timeout_ms = -1;
        if (next_deadline < INFINITY) {
            double wait_s = std::max(0.0, next_deadline - clock_());
            // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the deadline. The
            // cap of 60000 keeps the conversion within int; waking early just computes the wait
            // again.
            timeout_ms = static_cast<int>(std::min(std::ceil(wait_s * 1000), 60000.0));
        }
        wait_sockets(waits, timeout_ms);
        if (stopping_) break;
        if (waits[0].ready) drain_waker(waker_);
        double now = clock_();
        // waits[2 + i] belongs to connections[i], after the waker and the listener. This holds
        // because entries are erased or added only after this loop.
        std::size_t waited = connections.size();
        for (std::size_t i = 0; i < waited; ++i)
            if (waits[2 + i].ready) serve(connections[i], now);
        for (Connection& c : connections) {
            if (c.phase == Connection::Phase::closed || now < c.deadline_s) continue;
            // A linger that runs out is a normal end, as its response was already sent, so it does
            // not count as timed out.
            if (c.phase == Connection::Phase::request || c.phase == Connection::Phase::response) ++counters_.timed_out;
            close(c);
        }
        std::erase_if(connections, [](const Connection& c) { return c.phase == Connection::Phase::closed; });
        counters_.open = connections.size();
        // Accepting comes after the erase, so places freed in this turn can be taken at once.
        // Clients over the limit are accepted and closed, because left in the queue they would
        // keep the listener readable and the loop awake.
        if (waits[1].ready) {
            for (SocketHandle s; (s = accept_client(listener_)) != kNoSocket;) {
                if (connections.size() >= limits_.max_connections) {
                    close_socket(s);
                    ++counters_.refused;
                    continue;
                }
                connections.push_back(Connection{s, Connection::Phase::request, now + limits_.request_s,
                                                 RequestReader(limits_.max_head), {}, 0});
                // Open before accepted: whoever sees a connection counted sees it open.
                counters_.open = connections.size();
                ++counters_.accepted;
            }
        }
    }
    for (Connection& c : connections) close_socket(c.socket);
    counters_.open = 0;
}
