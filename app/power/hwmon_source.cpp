#include "app/power/hwmon_source.hpp"

#include <filesystem>
#include <system_error>

#include "app/power/attribute_file.hpp"
#include "app/power/monotonic.hpp"
#include "app/power/numbers.hpp"
#include "app/power/runtime_pm.hpp"

namespace {

std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(" \t\r\n"));
    s.erase(s.find_last_not_of(" \t\r\n") + 1);
    return s;
}

// The file holding the driver's enforced limit, microwatts: amdgpu's cap,
// i915's and xe's maximum. power1_crit is a shutdown threshold, not a limit.
const char* limit_file_of(const std::string& driver) {
    if (driver == "amdgpu") return "power1_cap";
    if (driver == "i915" || driver == "xe") return "power1_max";
    return nullptr;
}

class HwmonSource : public PowerSource {
public:
    HwmonSource(std::string dir, std::string device, const std::string& label)
        : dir_(std::move(dir)), device_(std::move(device)) {
        std::string name;
        if (read_attribute_line(dir_ + "/name", name)) driver_ = trimmed(name);
        legend_ = driver_.empty() ? label : label + " " + driver_;
        std::string vendor;
        if (read_attribute_line(device_ + "/vendor", vendor)) vendor_ = trimmed(vendor);
    }

    std::string name() const override {
        // The status line has room for 511 characters of path, as it always had.
        return file_.substr(0, 511);
    }
    std::string kind() const override { return energy_ ? "energy" : "hwmon"; }
    bool asleep() const override { return device_asleep(device_); }
    bool present() const override {
        std::error_code ec;
        return std::filesystem::is_directory(dir_, ec);
    }
    std::string legend() const override { return legend_; }
    std::string vendor() const override { return vendor_; }

    Reading read() override {
        read_limit();
        if (file_.empty()) return choose_file();
        return energy_ ? read_energy() : read_power(file_);
    }

    bool energy_joules(double& joules) const override {
        if (!have_base_) return false;
        joules = static_cast<double>(base_uj_) / 1e6;
        return true;
    }

    double limit_watts() const override { return limit_w_; }

private:
    void read_limit() {
        const char* file = limit_file_of(driver_);
        std::string line;
        double watts = 0;
        // 0 stands for no limit, as the drivers write it.
        limit_w_ = file && read_attribute_line(dir_ + "/" + file, line) &&
                           watts_from_microwatts_text(line, watts)
                       ? watts
                       : 0;
    }

    Reading read_power(const std::string& path) {
        std::string line;
        double watts = 0;
        if (!read_attribute_line(path, line) || !watts_from_microwatts_text(line, watts)) return Reading{};
        return Reading{Outcome::reading, watts};
    }

    Reading read_energy() {
        std::string line;
        std::uint64_t uj = 0;
        if (!read_attribute_line(file_, line) || !parse_counter(line, uj)) return Reading{};
        double now = monotonic_seconds();
        double watts = 0;
        if (!have_base_) {
            set_baseline(uj, now);
            return Reading{Outcome::baseline};
        }
        if (now - base_s_ < kMinEnergyIntervalSeconds && uj >= base_uj_) return Reading{Outcome::baseline};
        bool ok = energy_watts(base_uj_, base_s_, uj, now, watts);
        set_baseline(uj, now);
        return ok ? Reading{Outcome::reading, watts} : Reading{Outcome::refused};
    }

    void set_baseline(std::uint64_t uj, double s) {
        base_uj_ = uj;
        base_s_ = s;
        have_base_ = true;
    }

    Reading choose_file() {
        for (const char* power : {"power1_average", "power1_input"}) {
            Reading r = read_power(dir_ + "/" + power);
            if (r.outcome == Outcome::reading) {
                file_ = dir_ + "/" + power;
                return r;
            }
        }
        // i915 and xe discrete GPUs count energy instead of reporting power.
        // The probe only checks the counter: the first read of sampling sets
        // the baseline, so the reading right after Refresh spans no time.
        for (const char* energy : {"energy1_input", "energy2_input"}) {
            std::string line;
            std::uint64_t uj = 0;
            if (read_attribute_line(dir_ + "/" + energy, line) && parse_counter(line, uj)) {
                file_ = dir_ + "/" + energy;
                energy_ = true;
                return Reading{Outcome::baseline};
            }
        }
        return Reading{};
    }

    std::string dir_;
    std::string device_;
    std::string driver_;  // the hwmon name, trimmed; empty when unreadable
    std::string legend_;
    std::string vendor_;
    double limit_w_ = 0;
    std::string file_;  // the chosen file; empty until the first read found one
    bool energy_ = false;
    bool have_base_ = false;
    std::uint64_t base_uj_ = 0;  // microjoules at the baseline
    double base_s_ = 0;          // monotonic seconds at the baseline
};

}  // namespace

bool energy_watts(std::uint64_t before_uj, double before_s, std::uint64_t now_uj, double now_s,
                  double& watts) {
    double seconds = now_s - before_s;
    if (now_uj < before_uj || !(seconds >= kMinEnergyIntervalSeconds)) return false;
    double w = static_cast<double>(now_uj - before_uj) / 1000000.0 / seconds;
    if (w > kMaxWatts) return false;
    watts = w;
    return true;
}

std::unique_ptr<PowerSource> hwmon_source(const std::string& hwmon_dir, const std::string& device_dir,
                                          const std::string& label) {
    return std::make_unique<HwmonSource>(hwmon_dir, device_dir, label);
}
