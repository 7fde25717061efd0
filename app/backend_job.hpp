// One job of backend calls, as a lane runs it: finding the candidates,
// probing one, or reading the GPUs that share a lane. Everything a job learns
// comes back in its result, so nothing else ever calls a source.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/power/discovery.hpp"
#include "app/power/power_source.hpp"

// How long a GPU's calls may take before it counts as not answering, seconds.
inline constexpr double kBackendDeadlineSeconds = 3.0;

enum class JobKind {
    find,   // list the candidates under the roots
    probe,  // one candidate's first reading, and the further GPUs its backend reaches
    read,   // one reading of each GPU of the lane
    look,   // only whether each GPU is there and awake
};

struct JobGpu {
    std::shared_ptr<PowerSource> source;
    std::shared_ptr<PowerSource> fallback;  // read when source gives nothing
};

struct Job {
    JobKind kind = JobKind::read;
    // read: the GPUs one after the other, each told to the progress as it
    // is in (quick sources sharing a lane); else every reading is started
    // first and the pending ones waited for together (one nvidia-smi run
    // answers all its lines).
    bool one_by_one = false;
    PowerRoots roots;                                   // find
    PowerCandidates (*find)(const PowerRoots&) = nullptr;  // find: what lists them
    std::vector<JobGpu> gpus;  // probe: one; read and look: every GPU of the lane
};

// What one source said in a job: its reading and everything about itself
// that sampling shows.
struct SourceReport {
    bool present = true;
    bool asleep = false;
    Reading reading;
    bool source_gone = false;  // the source itself will not answer again (Outcome::gone)
    bool timed_out = false;    // the deadline cut its reading short
    std::string reader_name;   // of the source that gave the reading: the source or its fallback
    bool has_energy = false;   // of the reader: its hardware counter, joules
    double energy_j = 0;
    double limit_w = 0;  // 0: none known
    // The source itself.
    std::string name;
    std::string legend;
    std::string kind;
    std::string vendor;
    std::string device_key;  // names a GPU two backends may both reach; empty otherwise
};

struct JobResult {
    std::vector<SourceReport> gpus;  // one per JobGpu
    // find: every candidate; probe: the further GPUs of the backend.
    std::shared_ptr<PowerSource> nvml;
    SourceReport nvml_report;  // find: its name, legend and kind, before any probe
    std::vector<std::shared_ptr<PowerSource>> libraries;  // other vendors' (ADL, IGCL)
    std::shared_ptr<PowerSource> nvidia_smi;
    SourceReport nvidia_smi_report;  // find: its name, legend and kind, before any probe
    std::vector<std::shared_ptr<PowerSource>> found;
    std::vector<SourceReport> found_reports;  // probe: one per found source
};

// What a job read one GPU after the other says while it runs, and where it
// is told to stop.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    // Asked before GPU i: false once the GPUs from i on were handed to
    // another lane (they are then not read).
    virtual bool go_on(std::size_t i) = 0;
    // GPU i's report is in.
    virtual void done(std::size_t i, const SourceReport& report) = 0;
};

// Runs the job's calls; a pending reading is waited for until the backend
// deadline, or until cancelled is set. A job read one by one tells progress
// (when given) about each GPU; its result holds the GPUs it read.
JobResult run_job(const Job& job, const std::atomic<bool>& cancelled, JobProgress* progress = nullptr);
