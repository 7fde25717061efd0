// The sampler on its own, driven step by step at made-up monotonic times with
// fake sources and lanes: the cadence whatever the window asks meanwhile, a
// late tick, a source that hangs, GPUs lost and back, counters that jump,
// a day of history wrapping, the quick GPUs sharing a lane. No thread, no
// sleep; but for a lane on its own thread. Also the --period option.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_options.hpp"
#include "app/app_state.hpp"
#include "app/messages.hpp"
#include "app/sampler.hpp"
#include "app/sampler_thread.hpp"
#include "app/views.hpp"
#include "tests/app/app_fixture.hpp"

namespace {

using apptest::first_line;

// A GPU whose answers the test writes: a steady reading, or a script of
// outcomes taken one per read; a counter; whether it is there, asleep, or
// hangs (its calls do not return until it is let go). Discovery finds it as
// a power file (a quick source, unless told otherwise), or as the
// nvidia-smi candidate.
struct FakeSource : PowerSource {
    explicit FakeSource(std::string legend_text, double steady_watts)
        : legend_(std::move(legend_text)), watts(steady_watts) {}
    std::string name() const override { return legend_ + " source"; }
    std::string kind() const override { return counter_j ? "energy" : "hwmon"; }
    std::string legend() const override { return legend_; }
    std::string vendor() const override { return vendor_id; }
    bool asleep() const override { return sleeping; }
    bool present() const override { return there; }
    bool quick() const override { return quick_file && !nvidia_smi; }
    Reading read() override {
        ++reads;
        if (!counts.empty()) {
            counter_j = counts.front();
            counts.pop_front();
        }
        if (!script.empty()) {
            Reading r = script.front();
            script.pop_front();
            return r;
        }
        return Reading{Outcome::reading, watts};
    }
    bool energy_joules(double& joules) const override {
        if (!counter_j) return false;
        joules = *counter_j;
        return true;
    }

    std::string legend_;
    double watts;
    std::deque<Reading> script;
    std::deque<double> counts;  // the counter's value at each read, joules
    std::optional<double> counter_j;
    bool sleeping = false;
    bool there = true;
    bool hung = false;
    bool nvidia_smi = false;
    bool quick_file = true;
    std::string vendor_id;  // empty: unknown, which may stand behind nvidia-smi
    int reads = 0;
};

Reading none() { return Reading{Outcome::none}; }
Reading watts(double w) { return Reading{Outcome::reading, w}; }

// What discovery finds: the fakes of the current test, as power files.
std::vector<FakeSource*>& fakes() {
    static std::vector<FakeSource*> list;
    return list;
}

PowerCandidates fake_candidates(const PowerRoots&) {
    PowerCandidates c;
    for (FakeSource* f : fakes()) {
        if (f->nvidia_smi) {
            c.nvidia_smi.reset(f);
        } else {
            c.files.push_back(std::unique_ptr<FakeSource>(f));
        }
    }
    fakes().clear();
    return c;
}

bool hung(const JobGpu& g) {
    auto* f = dynamic_cast<FakeSource*>(g.source.get());
    return f && f->hung;
}

// The GPUs of each read job the fake lanes began, in order.
std::vector<std::size_t>& read_jobs() {
    static std::vector<std::size_t> sizes;
    return sizes;
}

// Runs a job as far as it goes at once. A source that hangs holds it there,
// in flight until the source is let go, as a call that does not return: a
// job read together waits whole; one read one by one has read the GPUs
// before the hung one, and reads no further than move_on() says.
class FakeLane : public Lane {
public:
    bool start(Job job) override {
        if (held_ || result_) return false;
        if (job.kind == JobKind::read) read_jobs().push_back(job.gpus.size());
        reports_.clear();
        begun_ = 0;
        limit_ = job.gpus.size();
        held_ = std::move(job);
        go();
        return true;
    }
    std::optional<JobResult> take() override {
        go();
        std::optional<JobResult> r = std::move(result_);
        result_.reset();
        return r;
    }
    bool busy() const override { return held_.has_value(); }
    std::vector<SourceReport> take_progress(std::size_t from) override {
        go();
        if (from >= reports_.size()) return {};
        return std::vector<SourceReport>(reports_.begin() + static_cast<std::ptrdiff_t>(from), reports_.end());
    }
    std::size_t move_on() override {
        limit_ = begun_;
        return begun_;
    }
    void retire(std::vector<std::shared_ptr<PowerSource>>) override {}

private:
    void go() {
        if (!held_) return;
        if (!held_->one_by_one) {
            if (std::any_of(held_->gpus.begin(), held_->gpus.end(), hung)) return;
            result_ = run_job(*held_, never_);
            held_.reset();
            return;
        }
        while (reports_.size() < limit_) {
            const std::size_t i = reports_.size();
            begun_ = i + 1;
            if (hung(held_->gpus[i])) return;
            Job one = *held_;
            one.gpus = {held_->gpus[i]};
            reports_.push_back(run_job(one, never_).gpus.front());
        }
        JobResult r;
        r.gpus = reports_;
        result_ = std::move(r);
        held_.reset();
    }

    std::optional<Job> held_;
    std::optional<JobResult> result_;
    std::vector<SourceReport> reports_;  // of a job read one by one
    std::size_t begun_ = 0;
    std::size_t limit_ = 0;
    std::atomic<bool> never_{false};
};

// A sampler over fake GPUs, its snapshots taken into the views (without
// widgets) and collected.
class SamplerRun : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::reset_app_state();
        read_jobs().clear();
    }
    void TearDown() override {
        sampler_.reset();
        apptest::reset_app_state();
    }

    FakeSource* gpu(const std::string& legend, double w) {
        auto* f = new FakeSource(legend, w);
        fakes().push_back(f);
        return f;
    }
    void start(double period_s = 1.0) {
        SamplerConfig config;
        config.period_s = period_s;
        config.find = fake_candidates;
        config.lanes = [] { return std::make_unique<FakeLane>(); };
        sampler_ = std::make_unique<Sampler>(config);
        sampler_->request(Request::refresh);
        step(0);
    }
    // One step at monotonic time t: what it published, if anything.
    std::optional<Snapshot> step(double t) {
        now_ = t;
        std::optional<Snapshot> s = sampler_->step(t);
        if (s) {
            for (const std::string& line : s->console) console_ += line + "\n";
            apply_snapshot(g_view, *s);
            snapshots_.push_back(*s);
        }
        return s;
    }
    // Steps at every time the sampler asks for, up to t.
    void run_until(double t) {
        for (double next = sampler_->next_step(); next <= t; next = sampler_->next_step()) step(std::max(next, now_));
        now_ = t;
    }
    // The watts the views hold for a GPU at a tick; NaN for a gap.
    double held(std::size_t gpu, std::int64_t tick) const { return g_view.history.watts(gpu, tick); }
    std::string take_console() {
        std::string out = console_;
        console_.clear();
        return out;
    }
    const GpuState& state(std::size_t i) const { return sampler_->gpus().at(i); }

    std::unique_ptr<Sampler> sampler_;
    double now_ = 0;
    std::vector<Snapshot> snapshots_;
    std::string console_;
};

// Readings come on the clock whatever the window asks meanwhile: a request
// every 10 ms for ten seconds (the key g, pointer-driven redraws do not
// even reach sampling) postpones none of them.
TEST_F(SamplerRun, ReadingsKeepTheirCadenceUnderContinuousInput) {
    gpu("card0 amdgpu", 40);
    gpu("card1 i915", 12);
    start();
    for (int ms = 10; ms <= 10000; ms += 10) {
        sampler_->request(Request::next_gpu);
        step(ms / 1000.0);
    }
    EXPECT_EQ(g_view.history.end(), 11);  // ticks 0..10
    for (std::int64_t t = 0; t <= 10; ++t) {
        EXPECT_DOUBLE_EQ(g_view.history.seconds(t), static_cast<double>(t)) << t;
        EXPECT_DOUBLE_EQ(held(0, t), 40) << t;
        EXPECT_DOUBLE_EQ(held(1, t), 12) << t;
    }
    EXPECT_EQ(state(0).readings, 11u);
}

// A late tick (the machine slept) takes one reading and the next comes a
// period later, without a burst; the times say what happened.
TEST_F(SamplerRun, ALateTickTakesOneReadingAndNoBurst) {
    FakeSource* a = gpu("card0 amdgpu", 40);
    start();
    run_until(2);
    ASSERT_EQ(a->reads, 4);  // the probe and ticks 0, 1, 2
    take_console();
    std::optional<Snapshot> late = step(7.5);
    ASSERT_TRUE(late);
    ASSERT_EQ(late->ticks.size(), 1u);
    EXPECT_DOUBLE_EQ(late->ticks[0].seconds, 7.5);
    EXPECT_EQ(a->reads, 5);
    EXPECT_EQ(take_console(), reading_line(7.5, 40, 40, true) + "\n");
    EXPECT_DOUBLE_EQ(sampler_->next_step(), 8.5);
    run_until(9.6);
    EXPECT_EQ(a->reads, 7);
    EXPECT_DOUBLE_EQ(g_view.history.seconds(5), 9.5);
}

// At periods below a second the console's seconds carry a decimal.
TEST_F(SamplerRun, ShortPeriodsPrintTenths) {
    gpu("card0 amdgpu", 40);
    start(0.1);
    run_until(0.35);
    EXPECT_EQ(take_console(), "voltrace: source: card0 amdgpu source\n" + reading_line(0, 40, 40, false) + "\n" +
                                  reading_line(0.1, 40, 40, false) + "\n" + reading_line(0.2, 40, 40, false) + "\n" +
                                  reading_line(0.3, 40, 40, false) + "\n");
    EXPECT_EQ(reading_line(0.3, 40, 40, false).substr(0, 8), "    0.3s");
}

// A GPU whose call never returns: the others' readings and the views go on
// at once; after its 3 s it is lost; once the call comes back it is asked
// again and rejoins.
TEST_F(SamplerRun, AHungSourceHoldsUpNothingElse) {
    gpu("card0 amdgpu", 40);
    FakeSource* b = gpu("card1 i915", 12);
    start();
    run_until(1);
    b->hung = true;
    std::optional<Snapshot> s = step(2);
    EXPECT_FALSE(s) << "the readings wait a moment for the hung one";
    run_until(2.06);
    EXPECT_DOUBLE_EQ(held(0, 2), 40);  // gathered for 50 ms, then shown without it
    EXPECT_TRUE(std::isnan(held(1, 2)));
    run_until(4.5);
    EXPECT_DOUBLE_EQ(held(0, 4), 40);
    EXPECT_FALSE(state(1).lost);
    run_until(5.0);  // its deadline
    EXPECT_TRUE(state(1).lost);
    std::vector<XGraph::Series> lines = graph_series(g_view);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].name, "card1 i915 (lost)");
    EXPECT_EQ(take_console().find("lost"), std::string::npos) << "only the primary's loss is printed";
    EXPECT_EQ(b->reads, 3);  // the probe, ticks 0 and 1: the hung call never started another
    run_until(6.5);
    b->hung = false;  // the call comes back, too late to count
    run_until(6.6);
    EXPECT_TRUE(state(1).lost);
    run_until(7.0);
    EXPECT_FALSE(state(1).lost);
    EXPECT_DOUBLE_EQ(held(1, 7), 12);
    EXPECT_TRUE(std::isnan(held(1, 2)));
    EXPECT_EQ(graph_series(g_view)[1].name, "card1 i915");
}

// The power files are read one after the other on one lane, a GPU of
// another backend on a lane of its own. One that hangs on the shared lane
// holds up the GPUs after it only for a moment: they are read on a new lane
// within the same tick, and the hung one keeps the old lane as its own.
TEST_F(SamplerRun, QuickGpusShareALaneAndAHungOneGetsItsOwn) {
    for (int i = 0; i < 4; ++i) gpu("card" + std::to_string(i) + " amdgpu", 40 + i);
    FakeSource* b = fakes()[1];
    FakeSource* other = gpu("NVML 0 fake", 44);
    other->quick_file = false;
    start();
    run_until(10);
    read_jobs().clear();
    run_until(11);
    std::vector<std::size_t> jobs = read_jobs();
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (std::vector<std::size_t>{1, 4}));

    b->hung = true;
    read_jobs().clear();
    const std::size_t published = snapshots_.size();
    run_until(12.5);
    // Tick 12 as one snapshot: the GPUs after the hung one moved on to a new lane.
    ASSERT_GE(snapshots_.size(), published + 1);
    std::vector<std::size_t> answered;
    for (const GpuReading& r : snapshots_[published].readings)
        if (r.tick == 12) answered.push_back(r.gpu);
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, (std::vector<std::size_t>{0, 2, 3, 4}));
    for (std::size_t g : {0u, 2u, 3u, 4u}) EXPECT_DOUBLE_EQ(held(g, 12), 40.0 + g) << g;
    EXPECT_TRUE(std::isnan(held(1, 12)));
    EXPECT_TRUE(state(1).apart);
    // The shared and the other backend's at the tick (in the order of their
    // lanes' keys), then the GPUs moved on.
    jobs = read_jobs();
    ASSERT_EQ(jobs.size(), 3u);
    std::sort(jobs.begin(), jobs.begin() + 2);
    EXPECT_EQ(jobs, (std::vector<std::size_t>{1, 4, 2}));

    read_jobs().clear();
    run_until(14);  // the hung one's lane stays busy: nothing asked of it
    jobs = read_jobs();
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (std::vector<std::size_t>{1, 1, 3, 3}));
    EXPECT_DOUBLE_EQ(held(3, 14), 43);
    EXPECT_FALSE(state(1).lost);
    run_until(15);  // its deadline
    EXPECT_TRUE(state(1).lost);
    b->hung = false;  // the call returns: asked again on its own lane
    run_until(16);
    EXPECT_FALSE(state(1).lost);
    EXPECT_DOUBLE_EQ(held(1, 16), 41);
    EXPECT_TRUE(state(1).apart);
}

// A GPU that stops answering is asked at every tick three times, then every
// ten seconds; one whose device went is looked for at every tick and read as
// soon as it is back.
TEST_F(SamplerRun, AGpuLostAndBack) {
    gpu("card0 amdgpu", 40);
    FakeSource* b = gpu("card1 i915", 12);
    start();
    for (int i = 0; i < 30; ++i) b->script.push_back(none());
    run_until(0);
    int reads_at_0 = b->reads;
    run_until(30);
    // Ticks 1, 2, 3 (three failures), then 13, 23.
    EXPECT_EQ(b->reads - reads_at_0, 5);
    EXPECT_TRUE(state(1).lost);
    EXPECT_EQ(state(1).failures, 5);
    b->script.clear();  // it would answer now, but is not asked before 33
    run_until(32);
    EXPECT_TRUE(state(1).lost);
    EXPECT_TRUE(std::isnan(held(1, 32)));
    run_until(33);
    EXPECT_FALSE(state(1).lost);
    EXPECT_DOUBLE_EQ(held(1, 33), 12);
    EXPECT_EQ(state(0).readings, 34u);  // the primary never missed a tick

    b->there = false;  // the card's directory goes
    run_until(40);
    EXPECT_TRUE(state(1).lost);
    EXPECT_TRUE(state(1).absent);
    EXPECT_GE(state(1).failures, 3);
    int reads = b->reads;
    b->there = true;  // and comes back: read at the next tick's look
    run_until(41);
    EXPECT_EQ(b->reads, reads + 1);
    EXPECT_FALSE(state(1).lost);
    EXPECT_DOUBLE_EQ(held(1, 41), 12);
}

// The primary lost: said once, the other GPUs go on, its views show the gap;
// back, its source line is printed again and its readings go on.
TEST_F(SamplerRun, ThePrimaryLostAndBack) {
    FakeSource* a = gpu("card0 amdgpu", 40);
    gpu("card1 i915", 12);
    start();
    run_until(1);
    take_console();
    a->script = {none(), none()};
    run_until(3);
    EXPECT_EQ(take_console(), std::string(kLostText) + "\n");
    EXPECT_TRUE(sampler_->sampling());
    EXPECT_DOUBLE_EQ(held(1, 2), 12);
    EXPECT_DOUBLE_EQ(held(1, 3), 12);
    run_until(4);
    EXPECT_EQ(take_console(), "voltrace: source: card0 amdgpu source\n" + reading_line(4, 40, 40, true) + "\n");
    EXPECT_TRUE(std::isnan(held(0, 2)));
    EXPECT_TRUE(std::isnan(held(0, 3)));
    EXPECT_DOUBLE_EQ(held(0, 4), 40);
    EXPECT_EQ(g_view.history.readings(0), 3u);
    EXPECT_EQ(g_view.history.readings(1), 5u);
}

// A first nvidia-smi run that outlasts its deadline: the GPU is listed lost
// under the name it gave before its probe, and joins once it answers.
TEST_F(SamplerRun, ASlowFirstNvidiaSmiRunIsAGpuToAskAgain) {
    gpu("card0 amdgpu", 40)->vendor_id = "0x1002";
    FakeSource* smi = gpu("nvidia-smi 0", 70);
    smi->nvidia_smi = true;
    smi->hung = true;
    start();
    run_until(kBackendDeadlineSeconds - 0.01);
    EXPECT_FALSE(sampler_->sampling()) << "the probe still has time";
    run_until(kBackendDeadlineSeconds);
    ASSERT_TRUE(sampler_->sampling());
    std::vector<XGraph::Series> lines = graph_series(g_view);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "nvidia-smi 0 (lost)");
    EXPECT_EQ(sampler_->primary(), 1u) << "the GPU that answered";
    EXPECT_EQ(first_line(take_console()), "voltrace: source: card0 amdgpu source");
    smi->hung = false;  // the late probe is let go; the next ticks ask again
    run_until(kBackendDeadlineSeconds + 2);
    EXPECT_FALSE(state(0).lost);
    EXPECT_DOUBLE_EQ(state(0).last_w, 70);
    EXPECT_EQ(graph_series(g_view)[0].name, "nvidia-smi 0");
}

// An interval the watts check refused adds no energy; a counter that keeps
// refusing is a GPU lost, not a silent one.
TEST_F(SamplerRun, ACounterJumpAddsNoEnergy) {
    FakeSource* a = gpu("card0 i915", 0);
    a->counter_j = 1000;
    start();
    auto count = [&](double joules, Outcome outcome, double w = 0) {
        a->counts.push_back(joules);
        a->script.push_back(Reading{outcome, w});
    };
    count(1100, Outcome::reading, 100);            // tick 1
    count(1200, Outcome::reading, 100);            // tick 2
    count(1100 + 1099511.627776, Outcome::refused);  // tick 3: 2^40 microjoules at once
    count(1100 + 1099511.627776 + 100, Outcome::reading, 100);  // tick 4
    run_until(4);
    EXPECT_DOUBLE_EQ(state(0).energy.total_joules(), 300);
    EXPECT_EQ(energy_line(state(0).energy, 0), "energy 0.083 Wh over 0:00:04, average 75.0 W");
    EXPECT_FALSE(state(0).lost);
    for (int i = 0; i < 3; ++i) count(50 - i, Outcome::refused);  // going backwards, again and again
    run_until(6);
    EXPECT_FALSE(state(0).lost);
    run_until(7);
    EXPECT_TRUE(state(0).lost);
    EXPECT_DOUBLE_EQ(state(0).energy.total_joules(), 300);
    SamplerStatus status = sampler_->status();
    ASSERT_EQ(status.gpus.size(), 1u);
    EXPECT_DOUBLE_EQ(status.gpus[0].energy_j, 300);
    EXPECT_FALSE(status.gpus[0].up);
    EXPECT_FALSE(status.gpus[0].has_watts);
    EXPECT_EQ(status.gpus[0].kind, "energy");
}

// A day of history is kept; the next tick lets the oldest go, in the views
// and in the sampler's count of samples held.
TEST_F(SamplerRun, TheHistoryWrapsAfterADay) {
    FakeSource* a = gpu("card0 amdgpu", 0);
    start();
    const auto day = static_cast<std::int64_t>(History::kTicks);
    for (std::int64_t t = 1; t < day + 100; ++t) {
        a->script.push_back(watts(static_cast<double>(t % 1000)));
        step(static_cast<double>(t));
    }
    EXPECT_EQ(g_view.history.end(), day + 100);
    EXPECT_EQ(g_view.history.first(), 100);
    EXPECT_EQ(g_view.history.readings(0), History::kTicks);
    EXPECT_DOUBLE_EQ(held(0, 100), 100);
    EXPECT_TRUE(std::isnan(held(0, 99)));
    EXPECT_DOUBLE_EQ(held(0, day + 99), static_cast<double>((day + 99) % 1000));
    double lo = 0, hi = 0;
    ASSERT_TRUE(g_view.history.range(0, 0, day + 100, lo, hi));
    EXPECT_DOUBLE_EQ(lo, 0);
    EXPECT_DOUBLE_EQ(hi, 999);
    // Read as the graph reads a line, in one call: past the oldest, across
    // the ring's seam, past the newest.
    for (std::int64_t from : {std::int64_t{40}, day - 60}) {
        std::vector<double> span(170, -1);
        g_view.history.watts(0, from, from + 170, span.data());
        for (std::int64_t t = from; t < from + 170; ++t) {
            const double one = g_view.history.watts(0, t), got = span[static_cast<std::size_t>(t - from)];
            EXPECT_TRUE(std::isnan(one) ? std::isnan(got) : got == one) << "tick " << t;
        }
    }
    EXPECT_EQ(state(0).held.count(), History::kTicks);
    sampler_->request(Request::stop);
    step(static_cast<double>(day + 100));
    EXPECT_NE(take_console().find("voltrace: stopped after 86400 samples;"), std::string::npos);
}

// Refresh while a GPU's call hangs lets go of it: the new set is found and
// read at once, and the old lane is left to finish by itself.
TEST_F(SamplerRun, RefreshDoesNotWaitForAHungCall) {
    FakeSource* a = gpu("card0 amdgpu", 40);
    start();
    a->hung = true;
    run_until(1);
    gpu("card9 amdgpu", 90);
    take_console();
    sampler_->request(Request::refresh);
    step(1.2);
    EXPECT_EQ(take_console(), "voltrace: source: card9 amdgpu source\n" + reading_line(0, 90, 90, true) + "\n");
    ASSERT_EQ(sampler_->gpus().size(), 1u);
    EXPECT_EQ(state(0).legend, "card9 amdgpu");
    EXPECT_DOUBLE_EQ(held(0, 0), 90);
}

// A source whose reads block while its gate is shut, as a wedged driver's.
// It tells which thread read it last.
struct GatedSource : PowerSource {
    explicit GatedSource(double w, bool shut) : watts(w), closed(shut) {}
    std::string name() const override { return "gated " + std::to_string(static_cast<int>(watts)); }
    std::string kind() const override { return "hwmon"; }
    std::string legend() const override { return name(); }
    bool asleep() const override { return false; }
    bool quick() const override { return true; }
    Reading read() override {
        ++reads;
        std::unique_lock<std::mutex> lock(mu);
        last_reader = std::this_thread::get_id();
        cv.wait(lock, [this] { return !closed; });
        return Reading{Outcome::reading, watts};
    }
    void open() { set_shut(false); }
    void shut() { set_shut(true); }
    std::thread::id reader() {
        std::lock_guard<std::mutex> lock(mu);
        return last_reader;
    }
    void set_shut(bool shut) {
        {
            std::lock_guard<std::mutex> lock(mu);
            closed = shut;
        }
        cv.notify_all();
    }
    double watts;
    bool closed;
    std::thread::id last_reader;
    std::mutex mu;
    std::condition_variable cv;
    std::atomic<int> reads{0};
};

// Whether done() came true within seconds: only a safety net, never a verdict on speed.
bool within(double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// On a lane's own thread a job read one by one tells each GPU's report as
// it is in. Told to move on while a read blocks, it reads no GPU after that
// one; its result, once the blocked call returns, holds the GPUs it read.
TEST(ThreadLanes, AJobReadOneByOneTellsItsProgressAndMovesOn) {
    auto bell = std::make_shared<Doorbell>();
    std::unique_ptr<Lane> lane = thread_lanes(bell)();
    auto a = std::make_shared<GatedSource>(40, false);
    auto b = std::make_shared<GatedSource>(41, true);
    auto c = std::make_shared<GatedSource>(42, false);
    Job job;
    job.kind = JobKind::read;
    job.one_by_one = true;
    job.gpus = {JobGpu{a, nullptr}, JobGpu{b, nullptr}, JobGpu{c, nullptr}};
    ASSERT_TRUE(lane->start(job));
    std::vector<SourceReport> in;
    ASSERT_TRUE(within(10, [&] { return b->reads == 1; }));
    in = lane->take_progress(0);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_DOUBLE_EQ(in[0].reading.watts, 40);
    EXPECT_TRUE(lane->busy());
    EXPECT_FALSE(lane->start(job)) << "one job at a time";
    EXPECT_EQ(lane->move_on(), 2u);
    EXPECT_TRUE(lane->take_progress(1).empty());
    b->open();
    std::optional<JobResult> result;
    ASSERT_TRUE(within(10, [&] { return (result = lane->take()).has_value(); }));
    ASSERT_EQ(result->gpus.size(), 2u);
    EXPECT_DOUBLE_EQ(result->gpus[1].reading.watts, 41);
    EXPECT_EQ(c->reads, 0);
    // Rung once the result was in (rung just after it is set: waited for).
    EXPECT_TRUE(bell->wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10)));

    // The next job goes the whole way.
    ASSERT_TRUE(lane->start(job));
    ASSERT_TRUE(within(10, [&] { return (result = lane->take()).has_value(); }));
    ASSERT_EQ(result->gpus.size(), 3u);
    EXPECT_DOUBLE_EQ(result->gpus[2].reading.watts, 42);
    EXPECT_EQ(lane->take_progress(0).size(), 3u);
}

// What discovery finds for a sampling thread: the gated sources of the
// current test, as power files (the test keeps pointers to them).
std::vector<GatedSource*>& gated_fakes() {
    static std::vector<GatedSource*> list;
    return list;
}

PowerCandidates gated_candidates(const PowerRoots&) {
    PowerCandidates c;
    for (GatedSource* g : gated_fakes()) c.files.push_back(std::unique_ptr<GatedSource>(g));
    gated_fakes().clear();
    return c;
}

// With real threads the quick sources are read on the sampling thread itself,
// the one that hands over the snapshots, so a reading wakes no other thread.
// One whose read stalls is handed to a thread of its own: the others'
// readings go on (on a new sampling thread), and the stalled one rejoins on
// its own thread once its read came back.
TEST(SamplingThreadLanes, AStalledQuickReadIsHandedOverAndTheOthersGoOn) {
    auto* a = new GatedSource(40, false);
    auto* b = new GatedSource(41, false);
    auto* c = new GatedSource(42, false);
    gated_fakes() = {a, b, c};
    std::mutex mu;
    std::thread::id waker;
    auto woken_by = [&] {
        std::lock_guard<std::mutex> lock(mu);
        return waker;
    };
    SamplerConfig config;
    config.period_s = kMinPeriodSeconds;
    config.find = gated_candidates;
    SamplerThread sampling(config, [&] {
        std::lock_guard<std::mutex> lock(mu);
        waker = std::this_thread::get_id();
    });
    sampling.request(Request::refresh);
    auto readings = [&](std::size_t i) -> std::uint64_t {
        SamplerStatus st = sampling.status();
        return i < st.gpus.size() ? st.gpus[i].readings : 0;
    };
    ASSERT_TRUE(within(10, [&] { return readings(0) >= 3 && readings(1) >= 3 && readings(2) >= 3; }));
    for (GatedSource* g : {a, b, c})
        EXPECT_TRUE(within(10, [&] { return g->reader() == woken_by(); })) << g->name() << " read on a thread of its own";

    b->shut();
    const int b_reads = b->reads;
    ASSERT_TRUE(within(10, [&] { return b->reads > b_reads; }));  // its read is under way, and stays
    const std::thread::id stalled = b->reader();
    const std::uint64_t a_before = readings(0), b_before = readings(1), c_before = readings(2);
    EXPECT_TRUE(within(10, [&] { return readings(0) >= a_before + 5 && readings(2) >= c_before + 5; }));
    EXPECT_EQ(readings(1), b_before) << "the stalled read gave a reading";
    EXPECT_TRUE(within(10, [&] { return a->reader() == woken_by() && woken_by() != stalled; }))
        << "the others are read on the new sampling thread";
    EXPECT_EQ(b->reader(), stalled);

    b->open();
    EXPECT_TRUE(within(10, [&] { return readings(1) >= b_before + 3; })) << "the stalled GPU did not rejoin";
    EXPECT_NE(b->reader(), woken_by()) << "it keeps a thread of its own";
    EXPECT_TRUE(sampling.stop(5));
}

TEST(AppOptions, PeriodInSecondsFromAFifthOfATenthToAnHour) {
    struct Case {
        std::vector<std::string> rest;
        bool ok;
        double period;
    };
    const Case cases[] = {
        {{}, true, 1},
        {{"--period", "0.5"}, true, 0.5},
        {{"--period=2"}, true, 2},
        {{"--period", "0.05"}, true, 0.05},
        {{"--period", "3600"}, true, 3600},
        {{"word", "--period", "1e1"}, true, 10},
        {{"--period", "0.049"}, false, 0},
        {{"--period", "3600.5"}, false, 0},
        {{"--period", "0"}, false, 0},
        {{"--period", "-1"}, false, 0},
        {{"--period", "1s"}, false, 0},
        {{"--period", "nan"}, false, 0},
        {{"--period", "inf"}, false, 0},
        {{"--period", ""}, false, 0},
        {{"--period="}, false, 0},
        {{"--period"}, false, 0},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.rest) joined += a + " ";
        SCOPED_TRACE(joined);
        AppOptions options;
        std::string error;
        EXPECT_EQ(parse_app_options(c.rest, options, error), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(options.period_s, c.period);
        } else {
            EXPECT_EQ(error, "--period needs a number of seconds from 0.05 to 3600");
        }
    }
}

}  // namespace
