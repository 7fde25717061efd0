// Where a GPU's backend calls run: one job at a time on a thread of the
// lane's own, so that a call that never returns holds nothing but its lane.
// A lane that is let go of finishes its job in flight by itself and lets go
// of its sources on its own thread; nobody waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/backend_job.hpp"

class StallAlarm;

// What the sampling thread waits on: a lane's finished job, a request.
class Doorbell {
public:
    void ring();
    // Waits until rung or until the deadline; true (and cleared) when rung.
    bool wait_until(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool rung_ = false;
};

class Lane {
public:
    virtual ~Lane() = default;
    // Starts a job; false while the last one still runs.
    virtual bool start(Job job) = 0;
    // The last job's result, once, when it is in.
    virtual std::optional<JobResult> take() = 0;
    virtual bool busy() const = 0;
    // For a job read one GPU after the other: the reports in so far, from
    // the job's GPU from on (the result holds them again).
    virtual std::vector<SourceReport> take_progress(std::size_t from) = 0;
    // The job in flight reads no GPU it has not begun: returns how many it
    // began (those stay its own; the rest are the caller's to read elsewhere).
    virtual std::size_t move_on() = 0;
    // Sources to let go of on the lane's thread, after the job in flight.
    virtual void retire(std::vector<std::shared_ptr<PowerSource>> sources) = 0;
};

using LaneMaker = std::function<std::unique_ptr<Lane>()>;

// Lanes on threads of their own; each finished job rings bell.
LaneMaker thread_lanes(std::shared_ptr<Doorbell> bell);

// Lanes that run each job inside start(), for a sampler driven step by step.
LaneMaker inline_lanes();

// Lanes whose jobs the sampling thread runs itself between its steps, so that
// a reading wakes no other thread. A job still running when the stall alarm
// goes off is handed over: the thread running it goes on as that lane's own
// thread once the call returns (a lane of thread_lanes from then on), and
// sampling goes on on another thread.
class CallerLanes {
public:
    explicit CallerLanes(std::shared_ptr<Doorbell> bell);
    LaneMaker maker();

    enum class Ran { nothing, done, handed_over };
    // Runs the jobs started on these lanes since the last call, each with
    // the alarm armed for stall_after_s. handed_over: the calling thread went
    // on as a lane's thread until that lane was let go of, and now is no
    // longer the sampling thread.
    Ran run_started(StallAlarm& alarm, double stall_after_s);
    // From the alarm's thread: hands the job in flight over, if there is one.
    bool hand_over();

private:
    struct Shared;
    std::shared_ptr<Shared> s_;
};

// Waits at most seconds for the threads of lanes let go of to end (their
// sources released: NVML shut down); false when one is still running.
bool lane_threads_end_within(double seconds);
