// What a wake-up costs in CPU on this machine: a thread that sleeps on a
// timer and wakes (as every program that updates once a second does), and
// the same that then wakes a second thread blocked in poll on an eventfd (as
// the sampler wakes the window) or hands it a job through a condition
// variable and waits for it (as a job on a lane's thread). Each case again
// with both threads held to one core. Rounds take turns; medians of the
// rounds' CPU per wake-up (the process's, every thread's).
//   wake_cost_bench [ROUNDS [WAKES]]
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

double cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Holds the calling thread to the first core it may run on.
void hold_to_one_core() {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0) return;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &all)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        return;
    }
}

constexpr auto kGap = std::chrono::milliseconds(20);  // between wake-ups: long enough for a core to go idle

// CPU per wake-up of `wakes` timer sleeps, each followed by what `after` does.
double per_wake(int wakes, const std::function<void()>& after) {
    std::this_thread::sleep_for(kGap);
    const double c0 = cpu_us();
    for (int i = 0; i < wakes; ++i) {
        std::this_thread::sleep_for(kGap);
        after();
    }
    return (cpu_us() - c0) / wakes;
}

double timer_only(int wakes, bool one_core) {
    double r = 0;
    std::thread([&] {
        if (one_core) hold_to_one_core();
        r = per_wake(wakes, [] {});
    }).join();
    return r;
}

// The second thread waits in poll on an eventfd and reads it.
double eventfd_wake(int wakes, bool one_core) {
    const int fd = eventfd(0, EFD_CLOEXEC);
    if (fd < 0) return -1;
    std::atomic<bool> quit{false};
    std::thread waiter([&] {
        if (one_core) hold_to_one_core();
        while (!quit) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, -1);
            std::uint64_t n = 0;
            [[maybe_unused]] ssize_t got = read(fd, &n, sizeof n);
        }
    });
    double r = 0;
    std::thread([&] {
        if (one_core) hold_to_one_core();
        r = per_wake(wakes, [&] {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t put = write(fd, &one, sizeof one);
        });
    }).join();
    quit = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t put = write(fd, &one, sizeof one);
    waiter.join();
    close(fd);
    return r;
}

// A job handed to the second thread through a condition variable, and its
// end waited for.
double job_round_trip(int wakes, bool one_core) {
    std::mutex mu;
    std::condition_variable cv;
    int state = 0;  // 1: a job waits; 0: done; -1: quit
    std::thread worker([&] {
        if (one_core) hold_to_one_core();
        std::unique_lock<std::mutex> lock(mu);
        for (;;) {
            cv.wait(lock, [&] { return state != 0; });
            if (state < 0) return;
            state = 0;
            cv.notify_all();
        }
    });
    double r = 0;
    std::thread([&] {
        if (one_core) hold_to_one_core();
        r = per_wake(wakes, [&] {
            std::unique_lock<std::mutex> lock(mu);
            state = 1;
            cv.notify_all();
            cv.wait(lock, [&] { return state == 0; });
        });
    }).join();
    {
        std::lock_guard<std::mutex> lock(mu);
        state = -1;
    }
    cv.notify_all();
    worker.join();
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const int wakes = argc > 2 ? std::atoi(argv[2]) : 50;
    if (rounds <= 0 || wakes <= 0) {
        std::fprintf(stderr, "usage: wake_cost_bench [ROUNDS [WAKES]]\n");
        return 2;
    }
    struct Case {
        const char* name;
        double (*run)(int, bool);
        std::vector<double> spread, one_core;
    };
    std::vector<Case> cases{{"timer wake-up", timer_only, {}, {}},
                            {"timer, then an eventfd wakes a thread", eventfd_wake, {}, {}},
                            {"timer, then a job round trip", job_round_trip, {}, {}}};
    for (int r = 0; r < rounds; ++r) {
        for (Case& c : cases) {
            c.spread.push_back(c.run(wakes, false));
            c.one_core.push_back(c.run(wakes, true));
        }
    }
    std::printf("CPU per wake-up, %d rounds of %d wake-ups %lld ms apart, medians (us)\n", rounds, wakes,
                static_cast<long long>(kGap.count()));
    std::printf("%-40s %12s %12s\n", "case", "any cores", "one core");
    for (const Case& c : cases) std::printf("%-40s %12.1f %12.1f\n", c.name, median(c.spread), median(c.one_core));
    return 0;
}
