#include "app/power/nvml_source.hpp"

#include <cstring>

#include "app/power/device_name.hpp"
#include "app/power/numbers.hpp"
#include "app/power/runtime_pm.hpp"
#include "app/power/shared_library.hpp"

namespace {

// The few entry points used, declared from NVML's public C interface; every
// call returns 0 on success.
using NvmlDevice = void*;
struct NvmlPciInfo {
    char bus_id_legacy[16];
    unsigned domain, bus, device, pci_device_id, pci_subsystem_id;
    char bus_id[32];  // "00000000:01:00.0"
};
using InitFn = int (*)();
using ShutdownFn = int (*)();
using CountFn = int (*)(unsigned*);
using HandleFn = int (*)(unsigned, NvmlDevice*);
using NameFn = int (*)(NvmlDevice, char*, unsigned);
using PowerFn = int (*)(NvmlDevice, unsigned*);  // milliwatts
using PciFn = int (*)(NvmlDevice, NvmlPciInfo*);
using LimitFn = int (*)(NvmlDevice, unsigned*);              // milliwatts
using EnergyFn = int (*)(NvmlDevice, unsigned long long*);  // millijoules

constexpr unsigned kNameBytes = 96;

// The loaded and initialised library, shared by the sources of its devices;
// shut down and unloaded with the last of them.
class NvmlLibrary {
public:
    explicit NvmlLibrary(const std::vector<std::string>& paths) : library_(paths) {
        InitFn init = nullptr;
        if (!library_.bind(init, "nvmlInit_v2") || !library_.bind(shutdown_, "nvmlShutdown") ||
            !library_.bind(count_, "nvmlDeviceGetCount_v2") ||
            !library_.bind(handle_, "nvmlDeviceGetHandleByIndex_v2") || !library_.bind(name_, "nvmlDeviceGetName") ||
            !library_.bind(power, "nvmlDeviceGetPowerUsage") || !library_.bind(pci_, "nvmlDeviceGetPciInfo_v3") ||
            init() != 0) {
            release();
            return;
        }
        initialised_ = true;
        // Older boards and drivers lack these: the limit is then unknown and
        // the energy is integrated from the readings.
        library_.bind(limit, "nvmlDeviceGetEnforcedPowerLimit");
        library_.bind(energy, "nvmlDeviceGetTotalEnergyConsumption");
    }
    ~NvmlLibrary() { release(); }
    NvmlLibrary(const NvmlLibrary&) = delete;
    NvmlLibrary& operator=(const NvmlLibrary&) = delete;

    bool ready() const { return initialised_; }
    unsigned device_count() const {
        unsigned devices = 0;
        return count_(&devices) == 0 ? devices : 0;
    }
    // Device index's handle, name and sysfs bus id; false when it has none.
    bool open(unsigned index, NvmlDevice& device, std::string& name, std::string& bus_id) const {
        if (handle_(index, &device) != 0 || !device) return false;
        char text[kNameBytes] = "";
        if (name_(device, text, kNameBytes) == 0) name = printable_name(std::string_view(text, strnlen(text, kNameBytes)));
        NvmlPciInfo info{};
        if (pci_(device, &info) == 0)
            bus_id = sysfs_bus_id(std::string(info.bus_id, strnlen(info.bus_id, sizeof info.bus_id)));
        return true;
    }

    PowerFn power = nullptr;
    LimitFn limit = nullptr;
    EnergyFn energy = nullptr;

private:
    void release() {
        if (initialised_ && shutdown_) shutdown_();
        initialised_ = false;
        library_.unload();
    }

    SharedLibrary library_;
    bool initialised_ = false;
    ShutdownFn shutdown_ = nullptr;
    CountFn count_ = nullptr;
    HandleFn handle_ = nullptr;
    NameFn name_ = nullptr;
    PciFn pci_ = nullptr;
};

class NvmlSource : public PowerSource {
public:
    // Device 0, whose first read loads the library.
    NvmlSource(std::vector<std::string> names, std::string pci_root)
        : names_(std::move(names)), pci_root_(std::move(pci_root)) {}
    // A further device of a library already up.
    NvmlSource(std::shared_ptr<NvmlLibrary> library, unsigned index, std::string pci_root)
        : pci_root_(std::move(pci_root)), library_(std::move(library)), index_(index) {}

    std::string name() const override {
        // Before the library is up (a slow init) the device has no name yet.
        return device_name_.empty() ? "NVML" : "NVML (" + device_name_ + ")";
    }
    std::string kind() const override { return "nvml"; }
    std::string legend() const override {
        // A device found asleep has not been asked its name yet.
        std::string legend = "NVML " + std::to_string(index_);
        return device_name_.empty() ? legend : legend + " " + device_name_;
    }

    bool asleep() const override {
        // Before the library is up no bus id is known, and initialising it
        // would wake every NVIDIA GPU.
        if (device_bus_id_.empty()) return any_nvidia_asleep(pci_root_);
        return device_asleep(pci_root_ + "/" + device_bus_id_);
    }

    Reading read() override {
        if (!device_ && !open_device()) return Reading{};
        unsigned milliwatts = 0;
        if (library_->power(device_, &milliwatts) != 0) return Reading{};
        double watts = milliwatts / 1000.0;
        if (watts > kMaxWatts) return Reading{};
        read_limit_and_energy();
        return Reading{Outcome::reading, watts};
    }

    bool energy_joules(double& joules) const override {
        if (!have_energy_) return false;
        joules = energy_j_;
        return true;
    }
    double limit_watts() const override { return limit_w_; }

    std::vector<std::unique_ptr<PowerSource>> others() override {
        std::vector<std::unique_ptr<PowerSource>> found;
        if (!device_ || index_ != 0) return found;
        for (unsigned i = 1; i < library_->device_count(); ++i) {
            auto other = std::make_unique<NvmlSource>(library_, i, pci_root_);
            if (other->open_device()) found.push_back(std::move(other));
        }
        return found;
    }

private:
    bool open_device() {
        if (!library_) library_ = std::make_shared<NvmlLibrary>(names_);
        NvmlDevice device = nullptr;
        if (!library_->ready() || index_ >= library_->device_count() ||
            !library_->open(index_, device, device_name_, device_bus_id_)) {
            library_.reset();
            return false;
        }
        device_ = device;
        return true;
    }

    void read_limit_and_energy() {
        unsigned limit_mw = 0;
        limit_w_ = library_->limit && library_->limit(device_, &limit_mw) == 0 && limit_mw / 1000.0 <= kMaxWatts
                       ? limit_mw / 1000.0
                       : 0;
        unsigned long long mj = 0;
        have_energy_ = library_->energy && library_->energy(device_, &mj) == 0;
        if (have_energy_) energy_j_ = static_cast<double>(mj) / 1000.0;
    }

    std::vector<std::string> names_;
    std::string pci_root_;
    std::shared_ptr<NvmlLibrary> library_;  // null until the first read opened it
    unsigned index_ = 0;
    NvmlDevice device_ = nullptr;
    std::string device_name_;
    std::string device_bus_id_;  // sysfs form; empty until known
    double limit_w_ = 0;
    bool have_energy_ = false;
    double energy_j_ = 0;
};

}  // namespace

std::unique_ptr<PowerSource> nvml_source(const std::vector<std::string>& library_names,
                                         const std::string& pci_root) {
    return std::make_unique<NvmlSource>(library_names, pci_root);
}
