// A real Prometheus server (Debian's prometheus) for tests: it scrapes one
// target every second from a private data directory, on a port the system
// chose, and answers instant queries.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace mktest {

// One element of a query's result vector.
struct QuerySample {
    std::map<std::string, std::string> labels;  // __name__ among them
    double value = 0;
};

class PrometheusServer {
public:
    // target: "127.0.0.1:9101"; the job is named "voltrace".
    explicit PrometheusServer(const std::string& target);
    ~PrometheusServer();
    PrometheusServer(const PrometheusServer&) = delete;
    PrometheusServer& operator=(const PrometheusServer&) = delete;

    // Empty when it runs, else why not.
    const std::string& failure() const { return failure_; }
    // An instant query's result; ok false when the server did not answer it.
    std::vector<QuerySample> query(const std::string& promql, bool& ok);
    // The scrape target's health ("up") and last error, from the targets API.
    std::string target_health(std::string& last_error);
    // What the server printed.
    std::string log();

private:
    std::string dir_;
    std::unique_ptr<ChildProcess> process_;
    std::uint16_t port_ = 0;
    std::string failure_;
};

}  // namespace mktest
