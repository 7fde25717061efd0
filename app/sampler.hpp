// Live sampling as one value: the GPU set, discovery and the ticks, driven
// step by step at monotonic times. Every backend call runs as a job on a
// lane; the sampler starts jobs, takes their results and says what changed
// in snapshots. It draws nothing, prints nothing and touches no widget, so a
// test drives it with a made-up clock and fake sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/gpu_state.hpp"
#include "app/gpu_status.hpp"
#include "app/history.hpp"
#include "app/lane.hpp"
#include "app/power/discovery.hpp"
#include "app/snapshot.hpp"

// What the window asks of sampling: Refresh, Stop, "Show example data", g.
enum class Request { refresh, stop, example, next_gpu };

struct SamplerConfig {
    double period_s = 1.0;  // seconds between readings
    PowerRoots roots;
    LaneMaker lanes;  // where backend calls run; inline lanes when empty
    LaneMaker quick_lanes;  // where the quick sources are read together; lanes when empty
    // Lists the candidates under the roots (on a lane); tests hand in their own.
    PowerCandidates (*find)(const PowerRoots&) = power_candidates;
    std::size_t history_ticks = History::kTicks;
};

// The period's limits and the error for anything else, seconds.
inline constexpr double kMinPeriodSeconds = 0.05;
inline constexpr double kMaxPeriodSeconds = 3600;

// Reading i (0..11) of the example trace, in watts.
double mock_trace_watts(int i);

class Sampler {
public:
    explicit Sampler(SamplerConfig config);
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // Queued; handled in order at the next step.
    void request(Request r);
    // Everything due at monotonic time now (seconds): requests, finished
    // jobs, deadlines, a tick. What changed since the last snapshot comes
    // back as one, or nothing while a tick's readings are still coming in.
    std::optional<Snapshot> step(double now);
    // When step has something to do at the latest: the next tick, a
    // deadline; +infinity when only a request or a finished job can bring
    // work.
    double next_step() const;

    SamplerStatus status() const;
    // Whether the last step changed anything: a step that found nothing to
    // do leaves status() as it was.
    bool stepped() const { return stepped_; }
    const std::vector<GpuState>& gpus() const { return gpus_; }
    std::size_t primary() const { return primary_; }
    bool sampling() const { return phase_ == Phase::sampling; }
    // Lets go of every source and lane: the end of the run. Lanes with a
    // call in flight finish it by themselves.
    void release();

private:
    enum class Phase { stopped, finding, probing, sampling, sleeping };

    // A lane and the job of ours in flight on it.
    struct LaneSlot {
        std::unique_ptr<Lane> lane;
        bool busy = false;
        bool overdue = false;  // past the deadline: its GPUs were marked not answering
        JobKind kind = JobKind::read;
        std::int64_t tick = -1;
        double started_s = 0;
        std::vector<std::size_t> members;  // GPUs (read, look), the sleepers (look) or the probe
        std::size_t applied = 0;  // members whose reports were applied before the result came
        double move_on_s = 0;     // the shared lane: when a GPU still being read counts as slow
    };

    struct Probe {
        enum class Role { nvml, library, nvidia_smi, file } role = Role::file;
        std::shared_ptr<PowerSource> source;
        bool done = false;
        bool answered = false;
        bool asleep = false;
        // No reading, yet a GPU: the first of a backend with further GPUs,
        // or NVML or a first nvidia-smi run too slow for the deadline.
        // Listed (lost) and asked again as any lost GPU.
        bool listed_lost = false;
        SourceReport report;
        std::vector<std::shared_ptr<PowerSource>> others;
        std::vector<SourceReport> other_reports;
    };

    static Probe probe_of(Probe::Role role, std::shared_ptr<PowerSource> source);
    void handle(Request r);
    bool collect();
    bool mark_overdue();
    bool advance();
    bool move_on_from_slow_gpu();
    void on_result(LaneSlot& slot, JobResult& result, bool late);
    void apply_member(const LaneSlot& slot, std::size_t i, const SourceReport& r, bool late);

    void start_discovery();
    void on_found(JobResult& result);
    void start_probe(std::size_t probe);
    void settle();
    void start_sampling(std::vector<GpuState> gpus);
    void wait_for_sleepers(std::vector<std::shared_ptr<PowerSource>> sleepers);
    void report_no_source();
    void stop_sampling();
    void show_example();
    void next_gpu();

    void begin_tick();
    void look_at_sleepers();
    void schedule_next_tick();
    void apply_report(std::size_t gpu, const SourceReport& r, std::int64_t tick, double t, bool read);
    void answer(std::size_t gpu, const SourceReport& r, std::int64_t tick, double t);
    void fail(std::size_t gpu);
    void fall_asleep(std::size_t gpu);

    const void* lane_key(const GpuState& g) const;
    Job read_job(const std::vector<std::size_t>& members, bool shared) const;
    LaneSlot& lane_for(const void* key);
    bool start_job(const void* key, Job job, std::int64_t tick, std::vector<std::size_t> members);
    void retire(std::vector<std::shared_ptr<PowerSource>> sources);
    void release_lanes_but(const std::vector<const void*>& keep);
    void release_discovery(const std::vector<GpuState>& kept);

    void console(std::string line);
    void status_line(std::string line);
    void restart_views();
    bool holding_back() const;
    bool whole_seconds() const;
    Snapshot publish();

    SamplerConfig config_;
    Phase phase_ = Phase::stopped;
    double now_ = 0;  // monotonic seconds of the step under way
    std::deque<Request> requests_;
    std::map<const void*, LaneSlot> lanes_;  // by batch key, or the shared lane's key

    std::vector<GpuState> gpus_;
    std::size_t primary_ = 0;
    bool have_gpu_ = false;

    std::vector<Probe> probes_;
    std::shared_ptr<PowerSource> smi_candidate_;
    SourceReport smi_report_;  // what the candidate says of itself, for a probe that never reports
    std::vector<std::shared_ptr<PowerSource>> sleepers_;

    double began_s_ = 0;  // sampling began: tick 0
    std::int64_t next_tick_ = 0;
    double next_tick_s_ = 0;
    std::int64_t current_tick_ = -1;
    double tick_started_s_ = 0;

    Snapshot out_;        // what changed since the last snapshot
    bool out_dirty_ = false;
    bool out_urgent_ = false;  // more than the current tick's readings: publish now
    bool stepped_ = false;     // the last step changed something
};
