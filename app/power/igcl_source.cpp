#include "app/power/igcl_source.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "app/power/counter_rate.hpp"
#include "app/power/numbers.hpp"
#include "app/power/shared_library.hpp"

namespace {

// The entry points and records used, declared from IGCL's public C
// interface. Every call returns 0 on success, errors are 0x4000xxxx.
struct IgclInitArgs {
    std::uint32_t size;
    std::uint8_t version;
    std::uint32_t app_version;
    std::uint32_t flags;
    std::uint32_t supported_version;  // out
    std::uint8_t application_uid[16];
};
static_assert(sizeof(IgclInitArgs) == 36 && offsetof(IgclInitArgs, app_version) == 8 &&
                  offsetof(IgclInitArgs, application_uid) == 20,
              "IGCL's ctl_init_args_t");

struct IgclTelemetryItem {
    bool supported;
    std::uint32_t units;
    std::uint32_t type;
    union {
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
        float f32;
        double f64;
    } value;
};
static_assert(sizeof(IgclTelemetryItem) == 24 && offsetof(IgclTelemetryItem, value) == 16,
              "IGCL's ctl_oc_telemetry_item_t");

// ctl_power_telemetry_t, with only the items used named.
struct IgclPowerTelemetry {
    std::uint32_t size;
    std::uint8_t version;
    IgclTelemetryItem time_stamp;          // seconds
    IgclTelemetryItem gpu_energy;          // joules, the GPU alone
    std::uint8_t unused_a[384 - 56];
    IgclTelemetryItem card_energy;         // joules, the whole card
    std::uint8_t unused_b[1024 - 408];
};
static_assert(sizeof(IgclPowerTelemetry) == 1024 && offsetof(IgclPowerTelemetry, time_stamp) == 8 &&
                  offsetof(IgclPowerTelemetry, gpu_energy) == 32 &&
                  offsetof(IgclPowerTelemetry, card_energy) == 384,
              "IGCL's ctl_power_telemetry_t");

constexpr std::uint32_t kUnitJoules = 6;
constexpr std::uint32_t kUnitSeconds = 7;
constexpr std::uint32_t kAppVersion = (1u << 16) | 1u;  // the interface version 1.1 written against

using IgclApi = void*;
using IgclDevice = void*;
using InitFn = int (*)(IgclInitArgs*, IgclApi*);
using CloseFn = int (*)(IgclApi);
using EnumerateFn = int (*)(IgclApi, std::uint32_t* count, IgclDevice* devices);
using TelemetryFn = int (*)(IgclDevice, IgclPowerTelemetry*);

// More devices than any machine has: a count beyond it is not believed.
constexpr std::uint32_t kMaxDevices = 64;

// An item's value when it is supported, in the unit wanted, and a number.
bool item_value(const IgclTelemetryItem& item, std::uint32_t unit, double& value) {
    if (!item.supported || item.units != unit) return false;
    switch (item.type) {
        case 4: value = item.value.i32; break;
        case 5: value = item.value.u32; break;
        case 6: value = static_cast<double>(item.value.i64); break;
        case 7: value = static_cast<double>(item.value.u64); break;
        case 8: value = item.value.f32; break;
        case 9: value = item.value.f64; break;
        default: return false;
    }
    return std::isfinite(value) && value >= 0;
}

// The library with its API handle, shared by the sources of its GPUs; closed
// and unloaded with the last of them.
class IgclLibrary {
public:
    explicit IgclLibrary(const std::vector<std::string>& paths) : library_(paths) {
        InitFn init = nullptr;
        EnumerateFn enumerate = nullptr;
        IgclInitArgs args{};
        args.size = sizeof args;
        args.app_version = kAppVersion;
        if (!library_.bind(init, "ctlInit") || !library_.bind(close_, "ctlClose") ||
            !library_.bind(enumerate, "ctlEnumerateDevices") || !library_.bind(telemetry_, "ctlPowerTelemetryGet") ||
            init(&args, &api_) != 0 || !api_) {
            release();
            return;
        }
        std::uint32_t count = 0;
        if (enumerate(api_, &count, nullptr) != 0 || count == 0 || count > kMaxDevices) return;
        std::vector<IgclDevice> devices(count);
        if (enumerate(api_, &count, devices.data()) != 0 || count > devices.size()) return;
        devices.resize(count);
        for (IgclDevice d : devices)
            if (d) devices_.push_back(d);
    }
    ~IgclLibrary() { release(); }
    IgclLibrary(const IgclLibrary&) = delete;
    IgclLibrary& operator=(const IgclLibrary&) = delete;

    const std::vector<IgclDevice>& devices() const { return devices_; }

    bool telemetry(IgclDevice device, IgclPowerTelemetry& t) const {
        t = IgclPowerTelemetry{};
        t.size = sizeof t;
        t.version = 1;
        return telemetry_(device, &t) == 0;
    }

private:
    void release() {
        if (api_ && close_) close_(api_);
        api_ = nullptr;
        library_.unload();
    }

    SharedLibrary library_;
    IgclApi api_ = nullptr;
    CloseFn close_ = nullptr;
    TelemetryFn telemetry_ = nullptr;
    std::vector<IgclDevice> devices_;
};

// Joules as whole microjoules for the counter's differences.
constexpr double kJoulesPerCount = 1e-6;

class IgclSource : public PowerSource {
public:
    // The first GPU, whose first read loads the library.
    explicit IgclSource(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    // A further GPU of a library already up.
    IgclSource(std::shared_ptr<IgclLibrary> library, std::size_t index)
        : library_(std::move(library)), index_(index) {}

    std::string kind() const override { return "igcl"; }
    std::string name() const override { return "IGCL (GPU " + std::to_string(index_) + ")"; }
    std::string legend() const override { return "IGCL " + std::to_string(index_); }
    std::string vendor() const override { return "0x8086"; }
    bool asleep() const override { return false; }  // Windows has no runtime power state to look at
    // Integrated graphics have no card of their own, so no card counter: the
    // same GPU that the energy meter's graphics channel reads.
    std::string device_key() const override { return integrated_ ? "integrated-gpu-0x8086" : std::string(); }

    Reading read() override {
        if (!library_) {
            library_ = std::make_shared<IgclLibrary>(paths_);
            if (library_->devices().empty()) {
                library_.reset();
                return Reading{Outcome::gone};
            }
        }
        IgclPowerTelemetry t;
        double seconds = 0;
        if (!library_->telemetry(library_->devices()[index_], t) || !item_value(t.time_stamp, kUnitSeconds, seconds))
            return Reading{};
        // The card's counter, unless a board reports it but leaves it at 0;
        // once it counted, a 0 is a reset.
        double joules = 0;
        bool card = item_value(t.card_energy, kUnitJoules, joules) && (card_counted_ || joules > 0);
        card_counted_ = card;
        integrated_ = !t.card_energy.supported;
        if (!card && !item_value(t.gpu_energy, kUnitJoules, joules)) return Reading{};
        double counts = joules / kJoulesPerCount;
        if (counts >= 1.8e19) return Reading{};  // past 64 bits of microjoules
        if (card != card_counter_) {
            rate_ = CounterRate(kJoulesPerCount);  // the other counter: a new baseline
            card_counter_ = card;
        }
        return rate_.take(static_cast<std::uint64_t>(counts + 0.5), seconds);
    }

    bool energy_joules(double& joules) const override { return rate_.joules(joules); }

    std::vector<std::unique_ptr<PowerSource>> others() override {
        std::vector<std::unique_ptr<PowerSource>> found;
        if (!library_ || index_ != 0) return found;
        // Each is probed as the first was: its counter's baseline, and
        // whether it is the integrated GPU.
        for (std::size_t i = 1; i < library_->devices().size(); ++i) {
            auto other = std::make_unique<IgclSource>(library_, i);
            if (source_answered(other->read())) found.push_back(std::move(other));
        }
        return found;
    }

private:
    std::vector<std::string> paths_;
    std::shared_ptr<IgclLibrary> library_;  // null until the first read loaded it
    std::size_t index_ = 0;
    bool card_counter_ = false;  // rate_ follows the card's counter, not the GPU's
    bool card_counted_ = false;  // the card's counter has been above 0
    bool integrated_ = false;
    CounterRate rate_{kJoulesPerCount};
};

}  // namespace

std::unique_ptr<PowerSource> igcl_source(const std::vector<std::string>& library_paths) {
    return std::make_unique<IgclSource>(library_paths);
}
