/*
 * Runs a Prometheus server as a child process and reads its HTTP API. The constructor writes a
 * configuration into a fresh temporary directory, starts the server and takes its port from the
 * log; queries and health checks then go to that port. Replies are searched as text rather than
 * parsed in full, which relies on JSON without spaces between tokens. A start-up failure leaves
 * its reason in failure_, so callers check failure() before asking anything.
 */
#include "tests/metrics/prometheus_server.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/tcp_client.hpp"

namespace mktest {

namespace {

// Percent-encodes bytes outside the URL's unreserved set: a space, 0x20, splits into 2 and 0 and
// becomes %20. The loop variable is unsigned because a negative value would be undefined for
// isalnum and would index hex out of range.
std::string url_encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A JSON string starting at s[i] (its opening quote); i ends after it.
std::string json_string(const std::string& s, std::size_t& i) {
    std::string out;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        char e = s[++i];
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == 'u') {  // only what label values here need: ASCII
            out += static_cast<char>(std::strtol(s.substr(i + 1, 4).c_str(), nullptr, 16));
            i += 4;
        } else out += e;
    }
    ++i;
    return out;
}

// The elements of data.result: each {"metric":{...},"value":[t,"v"]}.
std::vector<QuerySample> result_vector(const std::string& json) {
    std::vector<QuerySample> out;
    std::size_t at = 0;
    while ((at = json.find("\"metric\":{", at)) != std::string::npos) {
        QuerySample sample;
        // Ten is the length of the search text, so i lands on the first label's quote, or on the
        // closing brace of an empty label set, where the loop ends at once.
        std::size_t i = at + 10;
        while (i < json.size() && json[i] == '"') {
            std::string key = json_string(json, i);
            ++i;  // the colon
            sample.labels[key] = json_string(json, i);
            if (json[i] == ',') ++i;
        }
        std::size_t value = json.find("\"value\":[", i);
        if (value == std::string::npos) break;
        // The first comma after the bracket follows the timestamp, so the next quote opens the
        // value. json_string moves quote past the value's end, and the next search starts there.
        std::size_t quote = json.find('"', json.find(',', value));
        sample.value = std::strtod(json_string(json, quote).c_str(), nullptr);
        out.push_back(sample);
        at = quote;
    }
    return out;
}

}  // namespace

PrometheusServer::PrometheusServer(const std::string& target) {
    char tmpl[] = "/tmp/voltrace-prometheus-XXXXXX";
    if (!mkdtemp(tmpl)) {
        failure_ = "no temporary directory";
        return;
    }
    dir_ = tmpl;
    std::ofstream(dir_ + "/prometheus.yml") << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                               "scrape_configs:\n  - job_name: voltrace\n    static_configs:\n"
                                               "      - targets: ['" << target << "']\n";
    // exec makes the shell become the server, so no shell stays between it and the test; 2>&1 puts
    // its log into the output searched below.
    std::string command = "exec prometheus --config.file=" + dir_ + "/prometheus.yml --storage.tsdb.path=" + dir_ +
                          "/data --web.listen-address=127.0.0.1:0 2>&1";
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{"sh", "-c", command});
    // Port 0 lets the system choose; the server's log names the port.
    const std::string listening = "msg=\"Listening on\" address=127.0.0.1:";
    if (!process_->wait_for_output(listening, 60)) {
        failure_ = "prometheus did not start (scripts/deps.sh test installs it): " + process_->out();
        return;
    }
    port_ = static_cast<std::uint16_t>(std::atoi(process_->out().c_str() + process_->out().find(listening) +
                                                 listening.size()));
}

PrometheusServer::~PrometheusServer() {
    // The child goes first: removing the directory earlier would delete files under a running
    // server.
    process_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::vector<QuerySample> PrometheusServer::query(const std::string& promql, bool& ok) {
    HttpReply reply = http_request("127.0.0.1", port_, "GET", "/api/v1/query?query=" + url_encode(promql));
    ok = reply.status == 200 && reply.body.find("\"status\":\"success\"") != std::string::npos;
    return ok ? result_vector(reply.body) : std::vector<QuerySample>{};
}

std::string PrometheusServer::target_health(std::string& last_error) {
    HttpReply reply = http_request("127.0.0.1", port_, "GET", "/api/v1/targets");
    // The offsets 12 and 9 are the lengths of the two keys with their colons, which puts the index
    // on the value's opening quote. The first match is enough because the configuration names a
    // single target.
    std::size_t i = reply.body.find("\"lastError\":");
    last_error = i == std::string::npos ? "" : (i += 12, json_string(reply.body, i));
    std::size_t h = reply.body.find("\"health\":");
    return h == std::string::npos ? "" : (h += 9, json_string(reply.body, h));
}

std::string PrometheusServer::log() { return process_ ? process_->out() : ""; }

}  // namespace mktest
