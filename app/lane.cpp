#include "app/lane.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/stall_alarm.hpp"

namespace {

// Lane threads still running, for lane_threads_end_within.
struct LiveLanes {
    std::mutex mu;
    std::condition_variable cv;
    int count = 0;
};
LiveLanes& live_lanes() {
    static LiveLanes* lanes = new LiveLanes;  // outlives every detached thread
    return *lanes;
}

void lane_begins() {
    LiveLanes& live = live_lanes();
    std::lock_guard<std::mutex> guard(live.mu);
    ++live.count;
}

void lane_ends() {
    LiveLanes& live = live_lanes();
    std::lock_guard<std::mutex> guard(live.mu);
    --live.count;
    live.cv.notify_all();
}

// Sources let go of on a thread of their own: their last release may call
// the backend (NVML shuts down, a child is ended), which may not come back.
void release_apart(std::vector<std::shared_ptr<PowerSource>> sources) {
    lane_begins();
    std::thread([sources = std::move(sources)]() mutable {
        sources.clear();
        lane_ends();
    }).detach();
}

struct LaneShared : JobProgress {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Job> job;
    bool running = false;
    bool quit = false;
    std::optional<JobResult> result;
    std::vector<std::shared_ptr<PowerSource>> retired;
    std::atomic<bool> cancelled{false};
    std::shared_ptr<Doorbell> bell;
    // False for a lane of CallerLanes until a job of it was handed over.
    bool has_thread = true;
    // The job in flight, read one by one: its reports so far, the GPUs it
    // began, and how many it may begin.
    std::vector<SourceReport> progress;
    std::size_t begun = 0;
    std::size_t limit = 0;

    bool go_on(std::size_t i) override {
        std::lock_guard<std::mutex> lock(mu);
        if (i >= limit) return false;
        begun = i + 1;
        return true;
    }
    void done(std::size_t, const SourceReport& report) override {
        std::lock_guard<std::mutex> lock(mu);
        progress.push_back(report);
    }
};

// The end of a job on a lane: its result in, unless the lane was let go of
// meanwhile, and the bell rung (not for a job its caller ran: the caller
// takes the result next).
void deliver(LaneShared& s, std::unique_lock<std::mutex>& lock, std::optional<JobResult> result, bool ring = true) {
    s.running = false;
    if (s.quit) {
        lock.unlock();
        result.reset();
        lock.lock();
        return;
    }
    s.result = std::move(result);
    if (!ring) return;
    lock.unlock();
    s.bell->ring();
    lock.lock();
}

void lane_main(std::shared_ptr<LaneShared> s) {
    std::unique_lock<std::mutex> lock(s->mu);
    for (;;) {
        s->cv.wait(lock, [&] { return s->job.has_value() || s->quit; });
        if (!s->job) break;
        Job job = std::move(*s->job);
        s->job.reset();
        s->running = true;
        lock.unlock();
        std::optional<JobResult> result = run_job(job, s->cancelled, s.get());
        job = Job{};  // the job's hold on its sources ends here, on this thread
        lock.lock();
        deliver(*s, lock, std::move(result));
    }
    std::vector<std::shared_ptr<PowerSource>> retired = std::move(s->retired);
    lock.unlock();
    retired.clear();
    lane_ends();
}

class ThreadLane : public Lane {
public:
    // Without a thread, its jobs wait for whoever runs them (CallerLanes).
    ThreadLane(std::shared_ptr<Doorbell> bell, bool with_thread) : s_(std::make_shared<LaneShared>()) {
        s_->bell = std::move(bell);
        s_->has_thread = with_thread;
        if (!with_thread) return;
        lane_begins();
        std::thread(lane_main, s_).detach();
    }
    ~ThreadLane() override {
        std::vector<std::shared_ptr<PowerSource>> left;
        {
            std::lock_guard<std::mutex> lock(s_->mu);
            s_->quit = true;
            if (!s_->has_thread) left = std::move(s_->retired);
        }
        s_->cancelled = true;
        s_->cv.notify_all();
        if (!left.empty()) release_apart(std::move(left));
    }
    const std::shared_ptr<LaneShared>& shared() const { return s_; }
    bool start(Job job) override {
        std::lock_guard<std::mutex> lock(s_->mu);
        if (s_->running || s_->job) return false;
        s_->result.reset();
        s_->progress.clear();
        s_->begun = 0;
        s_->limit = job.gpus.size();
        s_->job = std::move(job);
        s_->cv.notify_all();
        return true;
    }
    std::optional<JobResult> take() override {
        std::lock_guard<std::mutex> lock(s_->mu);
        std::optional<JobResult> r = std::move(s_->result);
        s_->result.reset();
        return r;
    }
    bool busy() const override {
        std::lock_guard<std::mutex> lock(s_->mu);
        return s_->running || s_->job.has_value();
    }
    std::vector<SourceReport> take_progress(std::size_t from) override {
        std::lock_guard<std::mutex> lock(s_->mu);
        if (from >= s_->progress.size()) return {};
        return std::vector<SourceReport>(s_->progress.begin() + static_cast<std::ptrdiff_t>(from),
                                         s_->progress.end());
    }
    std::size_t move_on() override {
        std::lock_guard<std::mutex> lock(s_->mu);
        s_->limit = s_->begun;
        return s_->begun;
    }
    void retire(std::vector<std::shared_ptr<PowerSource>> sources) override {
        std::lock_guard<std::mutex> lock(s_->mu);
        for (std::shared_ptr<PowerSource>& s : sources) s_->retired.push_back(std::move(s));
    }

private:
    std::shared_ptr<LaneShared> s_;
};

class InlineLane : public Lane {
public:
    bool start(Job job) override {
        static const std::atomic<bool> never{false};
        result_ = run_job(job, never);
        return true;
    }
    std::optional<JobResult> take() override {
        std::optional<JobResult> r = std::move(result_);
        result_.reset();
        return r;
    }
    bool busy() const override { return false; }
    // Its jobs are over before start() returns.
    std::vector<SourceReport> take_progress(std::size_t) override { return {}; }
    std::size_t move_on() override { return 0; }
    void retire(std::vector<std::shared_ptr<PowerSource>>) override {}

private:
    std::optional<JobResult> result_;
};

}  // namespace

void Doorbell::ring() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        rung_ = true;
    }
    cv_.notify_all();
}

bool Doorbell::wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_until(lock, deadline, [this] { return rung_; });
    bool rung = rung_;
    rung_ = false;
    return rung;
}

LaneMaker thread_lanes(std::shared_ptr<Doorbell> bell) {
    return [bell] { return std::make_unique<ThreadLane>(bell, true); };
}

struct CallerLanes::Shared {
    std::shared_ptr<Doorbell> bell;
    std::mutex mu;
    std::vector<std::weak_ptr<LaneShared>> lanes;
    std::shared_ptr<LaneShared> running;  // the lane whose job the caller runs
};

CallerLanes::CallerLanes(std::shared_ptr<Doorbell> bell) : s_(std::make_shared<Shared>()) { s_->bell = std::move(bell); }

LaneMaker CallerLanes::maker() {
    std::weak_ptr<Shared> weak = s_;
    std::shared_ptr<Doorbell> bell = s_->bell;
    return [weak, bell]() -> std::unique_ptr<Lane> {
        auto lane = std::make_unique<ThreadLane>(bell, false);
        if (std::shared_ptr<Shared> s = weak.lock()) {
            std::lock_guard<std::mutex> lock(s->mu);
            std::erase_if(s->lanes, [](const std::weak_ptr<LaneShared>& w) { return w.expired(); });
            s->lanes.push_back(lane->shared());
        }
        return lane;
    };
}

CallerLanes::Ran CallerLanes::run_started(StallAlarm& alarm, double stall_after_s) {
    std::vector<std::shared_ptr<LaneShared>> lanes;
    {
        std::lock_guard<std::mutex> lock(s_->mu);
        for (const std::weak_ptr<LaneShared>& w : s_->lanes)
            if (std::shared_ptr<LaneShared> lane = w.lock()) lanes.push_back(std::move(lane));
    }
    Ran ran = Ran::nothing;
    for (const std::shared_ptr<LaneShared>& lane : lanes) {
        std::unique_lock<std::mutex> lock(lane->mu);
        if (lane->has_thread || lane->quit || !lane->job) continue;
        Job job = std::move(*lane->job);
        lane->job.reset();
        lane->running = true;
        lock.unlock();
        {
            std::lock_guard<std::mutex> guard(s_->mu);
            s_->running = lane;
        }
        alarm.arm(stall_after_s);
        std::optional<JobResult> result = run_job(job, lane->cancelled, lane.get());
        job = Job{};
        {
            std::lock_guard<std::mutex> guard(s_->mu);
            s_->running.reset();
        }
        lock.lock();
        if (lane->has_thread) {
            // The alarm went off and sampling went on elsewhere: from here on
            // this is the lane's own thread (and the alarm is another's).
            deliver(*lane, lock, std::move(result));
            lock.unlock();
            std::shared_ptr<LaneShared> own = lane;
            lanes.clear();  // the other lanes are not this thread's to keep
            lane_main(std::move(own));
            return Ran::handed_over;
        }
        alarm.disarm();
        deliver(*lane, lock, std::move(result), false);
        ran = Ran::done;
    }
    return ran;
}

bool CallerLanes::hand_over() {
    std::lock_guard<std::mutex> guard(s_->mu);
    if (!s_->running) return false;
    std::lock_guard<std::mutex> lock(s_->running->mu);
    if (s_->running->has_thread) return false;
    s_->running->has_thread = true;
    lane_begins();
    return true;
}

LaneMaker inline_lanes() {
    return [] { return std::make_unique<InlineLane>(); };
}

bool lane_threads_end_within(double seconds) {
    LiveLanes& live = live_lanes();
    std::unique_lock<std::mutex> lock(live.mu);
    return live.cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return live.count == 0; });
}
