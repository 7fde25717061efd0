// The metrics endpoint's cost with 1 and 16 GPUs, side by side with
// node_exporter's hwmon collector on the same fixture (the whole-program
// benchmarks' DRM cards, also listed under /sys/class/hwmon as the kernel
// does). Per GPU count, three programs run at once:
//   - voltrace --headless --metrics 127.0.0.1:0, scraped;
//   - the same voltrace again, never scraped (the baseline of its readings);
//   - prometheus-node-exporter with the hwmon collector alone, in the first
//     voltrace's mount namespace (nsenter), so it reads the same fixture.
// 1. SCRAPES scrapes of each endpoint back to back, taking turns: latency
//    median and 99th percentile, and CPU per scrape (the server's CPU over
//    them, less what it spends idle in the same time).
// 2. SECONDS of one scrape a second of each: CPU per reading of the scraped
//    and the unscraped voltrace (the difference is what scraping adds per
//    reading), and node_exporter's CPU per scrape.
// Needs root (the private /sys/class).
//   metrics_bench [SCRAPES [SECONDS]] [label=voltrace-binary ...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/desktop_run.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/tcp_client.hpp"

namespace {

// The card fixture plus /sys/class/hwmon links to each card's hwmon
// directory, whose device link leads back to the card (so voltrace counts
// each GPU once and node_exporter finds them where it looks).
std::string fixture(int cards) {
    return bench::gpu_cards_setup(cards) +
           " && mkdir -p /sys/class/hwmon && i=0; while [ $i -lt " + std::to_string(cards) +
           " ]; do h=/sys/class/drm/card$i/device/hwmon/hwmon$i; ln -s ../.. $h/device && "
           "ln -s ../drm/card$i/device/hwmon/hwmon$i /sys/class/hwmon/hwmon$i || exit 1; i=$((i + 1)); done";
}

// The port a program printed after prefix, 0 before it did.
std::uint16_t port_after(const std::string& text, const std::string& prefix) {
    std::size_t at = text.find(prefix);
    return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::atoi(text.c_str() + at + prefix.size()));
}

struct Endpoint {
    std::string name;
    pid_t pid = -1;
    std::uint16_t port = 0;
    std::vector<double> latency_ms;
    double cpu_per_scrape_ms = 0;
    int failed = 0;
};

// One scrape, as Prometheus asks; its time in milliseconds, -1 on failure.
double scrape(Endpoint& e) {
    double start = bench::steady_ms();
    mktest::HttpReply r = mktest::http_request(
        "127.0.0.1", e.port, "GET", "/metrics",
        "Accept: application/openmetrics-text;version=1.0.0,text/plain;version=0.0.4;q=0.5\r\n");
    double took = bench::steady_ms() - start;
    if (r.status != 200 || r.body.find("watt") == std::string::npos) {
        if (e.failed++ == 0) std::printf("(%s: status %d, %s)\n", e.name.c_str(), r.status, r.body.substr(0, 300).c_str());
        return -1;
    }
    return took;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(std::ceil(p * v.size())) - 1;
    return v[std::min(i, v.size() - 1)];
}

// CPU a process spends idle per millisecond of wall time, over seconds.
double idle_rate(pid_t pid, double seconds) {
    double c0 = bench::cpu_ms(pid), t0 = bench::steady_ms();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (bench::cpu_ms(pid) - c0) / (bench::steady_ms() - t0);
}

int run(const bench::Program& program, int gpus, int scrapes, int seconds) {
    std::vector<std::string> argv = program.argv;
    argv.insert(argv.end(), {"--headless", "--metrics", "127.0.0.1:0"});
    bench::DesktopRun scraped(argv, "", fixture(gpus));
    bench::DesktopRun quiet(argv, "", fixture(gpus));
    const std::string listening = "voltrace: metrics on http://127.0.0.1:";
    if (!scraped.wait_exec(20) || !quiet.wait_exec(20) || !scraped.wait_lines(listening, 1, 20) ||
        !scraped.wait_lines("W |", 2, 20)) {
        std::printf("%s with %d GPUs did not start\n", program.label.c_str(), gpus);
        return 1;
    }
    Endpoint vt;
    vt.name = program.label;
    vt.pid = scraped.pid();
    vt.port = port_after(scraped.out(), listening);

    std::string mounts = "/proc/" + std::to_string(scraped.pid()) + "/ns/mnt";
    mktest::ChildProcess node({"sh", "-c",
                               "exec nsenter --mount=" + mounts +
                                   " prometheus-node-exporter --collector.disable-defaults --collector.hwmon "
                                   "--web.disable-exporter-metrics --web.listen-address=127.0.0.1:0 2>&1"});
    const std::string node_listening = "msg=\"Listening on\" address=127.0.0.1:";
    bool have_node = node.wait_for_output(node_listening, 20);
    Endpoint ne;
    ne.name = "node_exporter hwmon";
    ne.pid = node.pid();
    if (have_node) ne.port = port_after(node.out(), node_listening);
    std::vector<Endpoint*> endpoints{&vt};
    if (have_node) endpoints.push_back(&ne);
    else std::printf("(node_exporter did not start: %s)\n", node.out().c_str());

    // 1. Back to back, taking turns.
    for (Endpoint* e : endpoints) scrape(*e);  // the first scrape sets things up
    std::vector<double> idle;
    for (Endpoint* e : endpoints) idle.push_back(idle_rate(e->pid, 2));
    std::vector<double> cpu0, wall0 = {bench::steady_ms()};
    for (Endpoint* e : endpoints) cpu0.push_back(bench::cpu_ms(e->pid));
    for (int i = 0; i < scrapes; ++i)
        for (Endpoint* e : endpoints)
            if (double ms = scrape(*e); ms >= 0) e->latency_ms.push_back(ms);
    double wall = bench::steady_ms() - wall0[0];
    for (std::size_t i = 0; i < endpoints.size(); ++i) {
        Endpoint& e = *endpoints[i];
        e.cpu_per_scrape_ms = (bench::cpu_ms(e.pid) - cpu0[i] - idle[i] * wall) / scrapes;
    }

    // 2. One scrape a second of each, beside the unscraped voltrace.
    const char* reading = "W |";  // the console line of each reading
    int r_scraped0 = scraped.lines_with(reading), r_quiet0 = quiet.lines_with(reading);
    double c_scraped0 = bench::cpu_ms(scraped.pid()), c_quiet0 = bench::cpu_ms(quiet.pid());
    double c_node0 = have_node ? bench::cpu_ms(ne.pid) : 0;
    int polls = 0;
    for (double next = bench::steady_ms(); polls < seconds; ++polls) {
        for (Endpoint* e : endpoints) scrape(*e);
        next += 1000;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::max(0.0, next - bench::steady_ms())));
    }
    int r_scraped = scraped.lines_with(reading) - r_scraped0, r_quiet = quiet.lines_with(reading) - r_quiet0;
    double per_scraped = (bench::cpu_ms(scraped.pid()) - c_scraped0) / std::max(1, r_scraped);
    double per_quiet = (bench::cpu_ms(quiet.pid()) - c_quiet0) / std::max(1, r_quiet);
    double node_per_poll = have_node ? (bench::cpu_ms(ne.pid) - c_node0) / polls : 0;

    std::printf("\n%d GPU%s, %d scrapes back to back (ms)\n", gpus, gpus == 1 ? "" : "s", scrapes);
    std::printf("  %-22s %10s %10s %14s %8s\n", "endpoint", "median", "p99", "CPU/scrape", "failed");
    for (Endpoint* e : endpoints)
        std::printf("  %-22s %10.3f %10.3f %14.3f %8d\n", e->name.c_str(), bench::median_of(e->latency_ms),
                    percentile(e->latency_ms, 0.99), e->cpu_per_scrape_ms, e->failed);
    if (have_node)
        std::printf("  voltrace/node_exporter: latency %.2f, CPU per scrape %.2f\n",
                    bench::median_of(vt.latency_ms) / bench::median_of(ne.latency_ms),
                    vt.cpu_per_scrape_ms / ne.cpu_per_scrape_ms);
    std::printf("%d GPU%s, one scrape a second for %d s (ms of CPU)\n", gpus, gpus == 1 ? "" : "s", polls);
    std::printf("  %s per reading: scraped %.3f (%d readings), not scraped %.3f (%d): scraping adds %.3f\n",
                program.label.c_str(), per_scraped, r_scraped, per_quiet, r_quiet, per_scraped - per_quiet);
    if (have_node) std::printf("  node_exporter hwmon per scrape: %.3f\n", node_per_poll);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, for a run watched or cut short
    int scrapes = argc > 1 ? std::atoi(argv[1]) : 500;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    std::vector<bench::Program> voltraces;
    if (!bench::voltrace_programs(argc, argv, 3, voltraces)) return 1;
    int status = 0;
    for (const bench::Program& p : voltraces)
        for (int gpus : {1, 16}) status |= run(p, gpus, scrapes, seconds);
    return status;
}
