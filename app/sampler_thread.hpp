// The sampler on a thread of its own: it waits on the monotonic clock for
// the next deadline, a request or a finished job, steps the sampler, reads
// the quick sources itself, and hands each snapshot to the window's thread
// through a queue, waking it. A quick read that stalls is handed over to a
// thread of its own, and the sampler goes on on a new thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/gpu_status.hpp"
#include "app/sampler.hpp"
#include "app/snapshot.hpp"

class SamplerThread {
public:
    // wake runs on the sampling thread after snapshots were queued.
    SamplerThread(SamplerConfig config, std::function<void()> wake);
    // Stops as stop() does, waiting at most half a second.
    ~SamplerThread();
    SamplerThread(const SamplerThread&) = delete;
    SamplerThread& operator=(const SamplerThread&) = delete;

    // From any thread; handled in order.
    void request(Request r);
    // The snapshots queued, oldest first.
    std::vector<Snapshot> take();
    // The latest copy of every GPU's state; never waits on a GPU.
    SamplerStatus status() const;
    // Handles the requests made so far, lets go of every source and ends
    // the thread. Waits at most seconds for it and for the calls in flight
    // to come back (NVML shut down, children ended); what is still stuck
    // then is left behind. False when something was.
    bool stop(double seconds);

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& s);
    std::shared_ptr<Shared> s_;
};
