#include "app/sampler_thread.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "app/power/monotonic.hpp"
#include "app/stall_alarm.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait; a deadline further off is waited for in turns.
constexpr double kLongestWaitSeconds = 3600;
// The least a quick read is given before it counts as stalled.
constexpr double kShortestStallSeconds = 0.001;

Clock::time_point at_monotonic(double seconds) {
    double now = monotonic_seconds();
    double wait = std::clamp(seconds - now, 0.0, kLongestWaitSeconds);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
}

}  // namespace

struct SamplerThread::Shared {
    std::function<void()> wake;
    std::shared_ptr<Doorbell> bell = std::make_shared<Doorbell>();
    StatusBoard board;
    // The quick sources are read on the sampling thread itself; the alarm
    // hands a read that stalls over to a thread of its own and starts
    // sampling again on a new thread.
    CallerLanes quick{bell};
    std::unique_ptr<StallAlarm> alarm;
    std::optional<Sampler> sampler;  // used by one sampling thread at a time

    std::mutex mu;
    std::condition_variable ended_cv;
    std::deque<Request> requests;
    std::vector<Snapshot> snapshots;
    bool ending = false;
    bool ended = false;
    std::thread thread;  // the sampling thread
};

SamplerThread::SamplerThread(SamplerConfig config, std::function<void()> wake) : s_(std::make_shared<Shared>()) {
    config.lanes = thread_lanes(s_->bell);
    std::weak_ptr<Shared> weak = s_;
    s_->alarm = std::make_unique<StallAlarm>([weak] {
        std::shared_ptr<Shared> s = weak.lock();
        if (!s || !s->quick.hand_over()) return;
        // The stalled thread is a lane's from now on; it is not waited for.
        std::lock_guard<std::mutex> lock(s->mu);
        if (s->thread.joinable()) s->thread.detach();
        s->thread = std::thread([s] { run(s); });
    });
    // Without an alarm a stalled read would hold up sampling: each quick
    // read then wakes a lane's thread.
    if (s_->alarm->ok()) config.quick_lanes = s_->quick.maker();
    s_->sampler.emplace(std::move(config));
    s_->wake = std::move(wake);
    std::shared_ptr<Shared> shared = s_;
    std::lock_guard<std::mutex> lock(s_->mu);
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
    auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        if (!s_->thread.joinable()) return true;
        s_->ending = true;
    }
    s_->bell->ring();
    std::thread sampling;
    {
        std::unique_lock<std::mutex> lock(s_->mu);
        if (!s_->ended_cv.wait_until(lock, until, [this] { return s_->ended; })) {
            s_->thread.detach();  // it holds what it needs
            return false;
        }
        sampling = std::move(s_->thread);
    }
    sampling.join();
    double left = std::chrono::duration<double>(until - Clock::now()).count();
    return lane_threads_end_within(std::max(left, 0.0));
}

void SamplerThread::run(const std::shared_ptr<Shared>& s) {
    Sampler& sampler = *s->sampler;
    for (;;) {
        bool ending = false;
        {
            std::lock_guard<std::mutex> lock(s->mu);
            for (Request r : s->requests) sampler.request(r);
            s->requests.clear();
            ending = s->ending;
        }
        const double now = monotonic_seconds();
        std::optional<Snapshot> snapshot = sampler.step(now);
        // Other threads' copy is made again only when the step changed it:
        // with many GPUs it is a string or two each.
        if (sampler.stepped()) s->board.publish(sampler.status());
        if (snapshot) {
            {
                std::lock_guard<std::mutex> lock(s->mu);
                s->snapshots.push_back(std::move(*snapshot));
            }
            if (s->wake) s->wake();
        }
        if (ending) break;
        // A quick read is given until the sampler's next deadline (the
        // moment it would move on from a slow GPU); what it read is taken
        // at once.
        const double stall = std::max(sampler.next_step() - now, kShortestStallSeconds);
        switch (s->quick.run_started(*s->alarm, stall)) {
            case CallerLanes::Ran::done: continue;
            case CallerLanes::Ran::handed_over: return;  // sampling went on on another thread
            case CallerLanes::Ran::nothing: break;
        }
        s->bell->wait_until(at_monotonic(sampler.next_step()));
    }
    sampler.release();
    std::lock_guard<std::mutex> lock(s->mu);
    s->ended = true;
    s->ended_cv.notify_all();
}
