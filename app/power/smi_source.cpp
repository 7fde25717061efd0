#include "app/power/smi_source.hpp"

#include "app/power/attribute_file.hpp"
#include "app/power/numbers.hpp"
#include "app/power/runtime_pm.hpp"
#include "app/power/spawn.hpp"

namespace {

// Output beyond the lines kept is read and dropped, at most this much per
// poll, so a talkative child can still finish.
constexpr std::size_t kDrainBytesPerPoll = 65536;
// More GPUs than any machine holds; the output kept is bounded by it.
constexpr std::size_t kMaxSmiLines = 16;
constexpr std::size_t kMaxOutputBytes = kMaxSmiLines * (kMaxLineBytes + 1);

// One run of nvidia-smi answers every GPU, a line each; the sources of the
// GPUs share it, so a tick with several NVIDIA GPUs starts one process.
class SmiRun {
public:
    explicit SmiRun(std::vector<std::string> programs) : programs_(std::move(programs)) {}
    ~SmiRun() { end_child(child_); }

    // Starts a run unless one is underway (then it is joined).
    Spawned start() {
        if (running_) return Spawned::started;
        end_child(child_);
        out_.clear();
        Spawned s = spawn_any();
        running_ = s == Spawned::started;
        return s;
    }

    // Line `index` of the latest run once it has ended.
    Reading poll(std::size_t index) {
        if (running_) advance();
        if (running_) return Reading{Outcome::pending};
        return result_of(index);
    }

    // Blocks until the run may have moved on, at most timeout_ms.
    void wait(int timeout_ms) {
        if (running_) wait_for_child(child_, timeout_ms);
    }

    void cancel() {
        end_child(child_);
        running_ = false;
        status_ = kNoRun;
    }

    bool running() const { return running_; }
    // The lines of the last complete run: how many GPUs it answered for.
    std::size_t lines() const {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = out_.find('\n', at)) != std::string::npos; ++at) ++n;
        return n;
    }

private:
    static constexpr int kNoRun = -2;  // killed, timed out or cut short

    // The first program that starts; one the system could not start this
    // time (no process or memory to spare) is tried once more at once.
    Spawned spawn_any() {
        std::vector<std::string> argv = nvidia_smi_arguments();
        argv.insert(argv.begin(), std::string());
        Spawned result = Spawned::missing;
        for (const std::string& program : programs_) {
            argv[0] = program;
            Spawned s = spawn_reader(argv, child_);
            if (s == Spawned::failed) s = spawn_reader(argv, child_);
            if (s == Spawned::started) return s;
            if (s == Spawned::failed) result = s;
        }
        return result;
    }

    void advance() {
        drain();
        int status = -1;
        if (child_ended(child_, status)) {
            drain();  // what it wrote just before it ended
            finish(status);
            return;
        }
        if (out_.size() > kMaxOutputBytes ||
            (out_.find('\n') == std::string::npos && out_.size() > kMaxLineBytes))
            finish(kNoRun);  // a line longer than any number
    }

    void finish(int status) {
        end_child(child_);
        running_ = false;
        status_ = status;
    }

    void drain() {
        char buf[4096];
        std::size_t taken = 0;
        long n = 0;
        while (taken < kDrainBytesPerPoll && (n = read_available(child_, buf, sizeof buf)) > 0) {
            taken += static_cast<std::size_t>(n);
            if (out_.size() <= kMaxOutputBytes) out_.append(buf, static_cast<std::size_t>(n));
        }
    }

    Reading result_of(std::size_t index) const {
        // Nothing at all came back: the tool is missing or has no GPU.
        if (status_ != kNoRun && out_.empty()) return Reading{Outcome::gone};
        // A failed run gave no reading, whatever it printed.
        if (status_ != 0) return Reading{};
        std::size_t begin = 0;
        for (std::size_t i = 0; i < index; ++i) {
            begin = out_.find('\n', begin);
            if (begin == std::string::npos) return Reading{};
            ++begin;
        }
        std::string line;
        double watts = 0;
        if (!first_line_of(out_.substr(begin), true, line) || !watts_from_text(line, watts)) return Reading{};
        return Reading{Outcome::reading, watts};
    }

    std::vector<std::string> programs_;
    SpawnedChild child_;
    std::string out_;  // the output so far, its first kMaxSmiLines lines at most
    bool running_ = false;
    int status_ = kNoRun;
};

class SmiSource : public PowerSource {
public:
    SmiSource(std::string pci_root, std::shared_ptr<SmiRun> run, std::size_t index)
        : pci_root_(std::move(pci_root)), run_(std::move(run)), index_(index) {}

    std::string name() const override {
        return index_ == 0 ? "nvidia-smi" : "nvidia-smi (GPU " + std::to_string(index_) + ")";
    }
    std::string legend() const override { return "nvidia-smi " + std::to_string(index_); }
    std::string kind() const override { return "nvidia-smi"; }
    const void* batch_key() const override { return run_.get(); }
    bool asleep() const override { return any_nvidia_asleep(pci_root_); }

    Reading read() override {
        // The first GPU of a tick starts the run; the others, read right
        // after it, join it and share its output.
        switch (run_->start()) {
            case Spawned::started:
                return Reading{Outcome::pending};
            case Spawned::failed:
                return Reading{};  // no reading this time; the next one tries again
            case Spawned::missing:
                break;
        }
        return Reading{Outcome::gone};
    }

    Reading poll() override { return run_->poll(index_); }
    void wait_pending(int timeout_ms) override { run_->wait(timeout_ms); }
    void cancel() override { run_->cancel(); }

    // Every further line, whether it held a reading or not: a GPU that
    // gives none is lost like any other.
    std::vector<std::unique_ptr<PowerSource>> others() override {
        std::vector<std::unique_ptr<PowerSource>> found;
        if (index_ != 0) return found;
        for (std::size_t i = 1; i < run_->lines(); ++i) found.push_back(std::make_unique<SmiSource>(pci_root_, run_, i));
        return found;
    }

private:
    std::string pci_root_;
    std::shared_ptr<SmiRun> run_;
    std::size_t index_;
};

}  // namespace

std::vector<std::string> nvidia_smi_arguments() { return {"--query-gpu=power.draw", "--format=csv,noheader,nounits"}; }

std::unique_ptr<PowerSource> nvidia_smi_source(const std::string& pci_root, std::vector<std::string> programs) {
    return std::make_unique<SmiSource>(pci_root, std::make_shared<SmiRun>(std::move(programs)), 0);
}
