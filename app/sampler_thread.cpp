#include "app/sampler_thread.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/power/monotonic.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait; a deadline further off is waited for in turns.
constexpr double kLongestWaitSeconds = 3600;

Clock::time_point at_monotonic(double seconds) {
    double now = monotonic_seconds();
    double wait = std::clamp(seconds - now, 0.0, kLongestWaitSeconds);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
}

}  // namespace

struct SamplerThread::Shared {
    SamplerConfig config;
    std::function<void()> wake;
    std::shared_ptr<Doorbell> bell = std::make_shared<Doorbell>();
    StatusBoard board;

    std::mutex mu;
    std::condition_variable ended_cv;
    std::deque<Request> requests;
    std::vector<Snapshot> snapshots;
    bool ending = false;
    bool ended = false;
    std::thread thread;
};

SamplerThread::SamplerThread(SamplerConfig config, std::function<void()> wake) : s_(std::make_shared<Shared>()) {
    s_->config = std::move(config);
    s_->config.lanes = thread_lanes(s_->bell);
    s_->wake = std::move(wake);
    std::shared_ptr<Shared> shared = s_;
    s_->thread = std::thread([shared] { run(shared); });
}

SamplerThread::~SamplerThread() { stop(0.5); }

void SamplerThread::request(Request r) {
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        s_->requests.push_back(r);
    }
    s_->bell->ring();
}

std::vector<Snapshot> SamplerThread::take() {
    std::lock_guard<std::mutex> lock(s_->mu);
    std::vector<Snapshot> out = std::move(s_->snapshots);
    s_->snapshots.clear();
    return out;
}

SamplerStatus SamplerThread::status() const { return s_->board.read(); }

bool SamplerThread::stop(double seconds) {
    if (!s_->thread.joinable()) return true;
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        s_->ending = true;
    }
    s_->bell->ring();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(s_->mu);
        ended = s_->ended_cv.wait_until(lock, until, [this] { return s_->ended; });
    }
    if (ended) {
        s_->thread.join();
    } else {
        s_->thread.detach();  // it holds what it needs
        return false;
    }
    double left = std::chrono::duration<double>(until - Clock::now()).count();
    return lane_threads_end_within(std::max(left, 0.0));
}

void SamplerThread::run(const std::shared_ptr<Shared>& s) {
    Sampler sampler(s->config);
    for (;;) {
        bool ending = false;
        {
            std::lock_guard<std::mutex> lock(s->mu);
            for (Request r : s->requests) sampler.request(r);
            s->requests.clear();
            ending = s->ending;
        }
        std::optional<Snapshot> snapshot = sampler.step(monotonic_seconds());
        s->board.publish(sampler.status());
        if (snapshot) {
            {
                std::lock_guard<std::mutex> lock(s->mu);
                s->snapshots.push_back(std::move(*snapshot));
            }
            if (s->wake) s->wake();
        }
        if (ending) break;
        s->bell->wait_until(at_monotonic(sampler.next_step()));
    }
    sampler.release();
    std::lock_guard<std::mutex> lock(s->mu);
    s->ended = true;
    s->ended_cv.notify_all();
}
