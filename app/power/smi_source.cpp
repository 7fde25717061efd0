#include "app/power/smi_source.hpp"

#include <chrono>

#include "app/power/attribute_file.hpp"
#include "app/power/numbers.hpp"
#include "app/power/runtime_pm.hpp"
#include "app/power/spawn.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Output beyond the first line is read and dropped, at most this much per
// poll, so a talkative child can still finish.
constexpr std::size_t kDrainBytesPerPoll = 65536;

class SmiSource : public PowerSource {
public:
    explicit SmiSource(std::string pci_root) : pci_root_(std::move(pci_root)) {}
    ~SmiSource() override { end_child(child_); }

    std::string name() const override { return "nvidia-smi"; }
    bool asleep() const override { return any_nvidia_asleep(pci_root_); }

    Reading read() override {
        end_child(child_);
        out_.clear();
        if (!spawn_reader(nvidia_smi_argv(), child_)) return Reading{Outcome::gone};
        started_ = Clock::now();
        return poll();
    }

    Reading poll() override {
        if (child_.pipe == -1) return Reading{};
        drain();
        int status = -1;
        if (child_ended(child_, status)) {
            drain();  // what it wrote just before it ended
            end_child(child_);
            return finish(status);
        }
        if (out_.size() > kMaxLineBytes && out_.find('\n') == std::string::npos) {
            end_child(child_);  // a line longer than any number
            return Reading{};
        }
        if (std::chrono::duration<double>(Clock::now() - started_).count() >= kSmiDeadlineSeconds) {
            end_child(child_);
            return Reading{Outcome::gone};
        }
        return Reading{Outcome::pending};
    }

    void cancel() override { end_child(child_); }

private:
    void drain() {
        char buf[4096];
        std::size_t taken = 0;
        long n = 0;
        while (taken < kDrainBytesPerPoll && (n = read_available(child_, buf, sizeof buf)) > 0) {
            taken += static_cast<std::size_t>(n);
            if (out_.size() <= kMaxLineBytes) out_.append(buf, static_cast<std::size_t>(n));
        }
    }

    Reading finish(int status) const {
        // Nothing at all came back: the tool is missing or has no GPU.
        if (out_.empty()) return Reading{Outcome::gone};
        std::string line;
        double watts = 0;
        // A failed run gave no reading, whatever it printed.
        if (status != 0 || !first_line_of(out_, true, line) || !watts_from_text(line, watts))
            return Reading{};
        return Reading{Outcome::reading, watts};
    }

    std::string pci_root_;
    SpawnedChild child_;
    std::string out_;  // the output so far, its first line at most
    Clock::time_point started_;
};

}  // namespace

std::vector<std::string> nvidia_smi_argv() {
    return {"nvidia-smi", "--query-gpu=power.draw", "--format=csv,noheader,nounits"};
}

std::unique_ptr<PowerSource> nvidia_smi_source(const std::string& pci_root) {
    return std::make_unique<SmiSource>(pci_root);
}
