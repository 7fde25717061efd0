// One GPU's power draw, whatever reads it: the interface every backend
// (NVML, nvidia-smi, a hwmon power or energy file) gives sampling.
#pragma once

#include <memory>
#include <string>
#include <vector>

// What one attempt to read gave.
enum class Outcome {
    reading,   // watts holds a reading
    none,      // no reading this time; another source may answer
    gone,      // no reading, and none to expect from this source until the next discovery
    baseline,  // a counter took a new starting point: no reading, the source stays
    refused,   // the interval since the last read failed the watts check (a counter
               // jump, reset or going backwards): no reading, a new starting point
    pending,   // underway: ask poll() later
};

struct Reading {
    Outcome outcome = Outcome::none;
    double watts = 0;  // only with Outcome::reading; 0..kMaxWatts
};

class PowerSource {
public:
    virtual ~PowerSource() = default;
    // The text after "voltrace: source: ".
    virtual std::string name() const = 0;
    // What reads the GPU: "nvml", "nvidia-smi", "hwmon" (a power file),
    // "energy" (an energy counter), "adl", "igcl", "emi".
    virtual std::string kind() const = 0;
    // The GPU's runtime power state, read without touching the GPU.
    virtual bool asleep() const = 0;
    // Starts one reading; the first one is also discovery's probe.
    virtual Reading read() = 0;
    // The result of a pending reading once it is in, Outcome::pending before;
    // never blocks.
    virtual Reading poll() { return Reading{}; }
    // Blocks until a pending reading may have moved on, at most timeout_ms
    // (milliseconds); poll() then tells.
    virtual void wait_pending(int timeout_ms);
    // Abandons a pending reading.
    virtual void cancel() {}
    // Sources with the same key are read together, one after the other on
    // one thread: the lines of one nvidia-smi run share it.
    virtual const void* batch_key() const { return this; }
    // Its calls read small files, which answer at once unless the driver
    // hangs: sampling reads the GPUs of all quick sources one after the
    // other on one thread, and gives one that was slow a thread of its own.
    virtual bool quick() const { return false; }
    // Whether the GPU's device is there at all (its sysfs directory), looked
    // at without reading it: a lost GPU that is present again is read at once.
    virtual bool present() const { return true; }
    // The GPU's name in the graph's legend ("card1 amdgpu", "NVML 0 <name>").
    virtual std::string legend() const = 0;
    // The PCI vendor of the GPU's device ("0x1002"); empty when unknown.
    virtual std::string vendor() const { return std::string(); }
    // Names the GPU when another backend may read the same one (IGCL and the
    // energy meter both reach Intel's integrated graphics), as of the last
    // reading; empty otherwise. Discovery keeps the first source of a name.
    virtual std::string device_key() const { return std::string(); }
    // The hardware's energy counter as of the last reading, joules; false
    // when the GPU has none (its readings are then integrated over time).
    virtual bool energy_joules(double& joules) const {
        (void)joules;
        return false;
    }
    // The enforced power limit as of the last reading, watts; 0 when none.
    virtual double limit_watts() const { return 0; }
    // The further GPUs the same backend reaches (NVML's devices 1.., the
    // further lines of nvidia-smi), once this source has answered its probe.
    virtual std::vector<std::unique_ptr<PowerSource>> others() { return {}; }
};

// The source answered: a reading, or a counter that took its baseline.
inline bool source_answered(const Reading& r) {
    return r.outcome == Outcome::reading || r.outcome == Outcome::baseline;
}
