#include "app/power/hwmon_source.hpp"

#include <filesystem>
#include <system_error>

#include "app/power/attribute_file.hpp"
#include "app/power/counter_rate.hpp"
#include "app/power/device_name.hpp"
#include "app/power/monotonic.hpp"
#include "app/power/numbers.hpp"
#include "app/power/runtime_pm.hpp"

namespace {

// The file holding the driver's enforced limit of a channel, microwatts:
// amdgpu's cap, i915's and xe's maximum; empty when the driver has none.
// powerN_crit is a shutdown threshold, not a limit.
std::string limit_file_of(const std::string& driver, char channel) {
    if (driver == "amdgpu") return std::string("power") + channel + "_cap";
    if (driver == "i915" || driver == "xe") return std::string("power") + channel + "_max";
    return std::string();
}

class HwmonSource : public PowerSource {
public:
    HwmonSource(std::string dir, std::string device, const std::string& label, double (*clock)())
        : dir_(std::move(dir)), device_(std::move(device)), status_(runtime_status_file(device_)), clock_(clock) {
        std::string name;
        if (read_attribute_line(dir_ + "/name", name)) driver_ = printable_name(trimmed(name));
        legend_ = driver_.empty() ? label : label + " " + driver_;
        std::string vendor;
        if (read_attribute_line(device_ + "/vendor", vendor)) vendor_ = std::string(trimmed(vendor));
    }

    std::string name() const override {
        // The status line has room for 511 characters of path.
        return file_.path().substr(0, 511);
    }
    std::string kind() const override { return counting_ ? "energy" : "hwmon"; }
    bool asleep() const override { return device_asleep(status_); }
    bool quick() const override { return true; }
    bool present() const override {
        // The power file kept open, read last time and still linked, says
        // the directory is there without a walk down its path. A removed
        // device's sysfs file may still look linked, but its read fails
        // (ENODEV) and lets go of it: from the next tick on the path is
        // walked, and the GPU is absent. The device's runtime_status, asked
        // next, goes with it.
        if (file_.still_there()) {
            status_.vouch_for_next_read();
            return true;
        }
        std::error_code ec;
        return std::filesystem::is_directory(dir_, ec);
    }
    std::string legend() const override { return legend_; }
    std::string vendor() const override { return vendor_; }

    Reading read() override {
        Reading r = file_.path().empty() ? choose_file() : counting_ ? read_energy() : read_power(file_);
        const double now = clock_();
        if (!limit_read_ || now - limit_at_ >= kLimitEverySeconds || now < limit_at_) {
            read_limit();
            limit_read_ = true;
            limit_at_ = now;
        }
        return r;
    }

    bool energy_joules(double& joules) const override { return energy_.joules(joules); }

    double limit_watts() const override { return limit_w_; }

private:
    // The limit of the channel read: xe's package channel (energy2_input)
    // has its own, power2_max.
    void read_limit() {
        std::string file = channel_ ? limit_file_of(driver_, channel_) : std::string();
        std::string line;
        double watts = 0;
        // 0 stands for no limit, as the drivers write it.
        limit_w_ = !file.empty() && read_attribute_line(dir_ + "/" + file, line) &&
                           watts_from_microwatts_text(line, watts)
                       ? watts
                       : 0;
    }

    static Reading read_power(KeptAttribute& file) {
        std::string line;
        double watts = 0;
        if (!file.read_line(line) || !watts_from_microwatts_text(line, watts)) return Reading{};
        return Reading{Outcome::reading, watts};
    }

    Reading read_energy() {
        std::string line;
        std::uint64_t uj = 0;
        if (!file_.read_line(line) || !parse_counter(line, uj)) return Reading{};
        return energy_.take(uj, clock_());
    }

    // The files tried, in order, and the channel each belongs to. i915 and xe
    // discrete GPUs count energy instead of reporting power; xe's second
    // channel is the package.
    struct ChannelFile {
        const char* file;
        char channel;
        bool counter;
    };
    static constexpr ChannelFile kChannelFiles[] = {
        {"power1_average", '1', false},
        {"power1_input", '1', false},
        {"energy1_input", '1', true},
        {"energy2_input", '2', true},
    };

    Reading choose_file() {
        for (const ChannelFile& c : kChannelFiles) {
            KeptAttribute file(dir_ + "/" + c.file);
            Reading r;
            if (!c.counter) {
                r = read_power(file);
            } else {
                // The probe only checks the counter: the first read of
                // sampling sets the baseline, so the reading right after
                // Refresh spans no time.
                std::string line;
                std::uint64_t uj = 0;
                if (file.read_line(line) && parse_counter(line, uj)) r = Reading{Outcome::baseline};
            }
            if (!source_answered(r)) continue;
            file_ = std::move(file);
            channel_ = c.channel;
            counting_ = c.counter;
            return r;
        }
        return Reading{};
    }

    std::string dir_;
    std::string device_;
    std::string driver_;  // the hwmon name, trimmed and printable; empty when unreadable
    std::string legend_;
    std::string vendor_;
    mutable KeptAttribute status_;  // the device's runtime_status
    double (*clock_)();
    double limit_w_ = 0;
    bool limit_read_ = false;
    double limit_at_ = 0;  // clock_() at the limit's last read
    KeptAttribute file_;  // the chosen file; no path until the first read found one
    char channel_ = 0;       // its channel's digit ('1' for power1_input, energy1_input)
    bool counting_ = false;  // file_ is an energy counter
    CounterRate energy_{1e-6};  // microjoules
};

}  // namespace

std::unique_ptr<PowerSource> hwmon_source(const std::string& hwmon_dir, const std::string& device_dir,
                                          const std::string& label, double (*clock)()) {
    return std::make_unique<HwmonSource>(hwmon_dir, device_dir, label, clock);
}
