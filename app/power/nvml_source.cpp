#include "app/power/nvml_source.hpp"

#include <cstring>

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

constexpr unsigned kNameBytes = 96;

class NvmlSource : public PowerSource {
public:
    NvmlSource(std::vector<std::string> names, std::string pci_root)
        : names_(std::move(names)), pci_root_(std::move(pci_root)) {}
    ~NvmlSource() override { release(); }

    std::string name() const override { return "NVML (" + device_name_ + ")"; }

    bool asleep() const override {
        // Before the library is up no bus id is known, and initialising it
        // would wake every NVIDIA GPU.
        if (device_bus_id_.empty()) return any_nvidia_asleep(pci_root_);
        return device_asleep(pci_root_ + "/" + device_bus_id_);
    }

    Reading read() override {
        if (!device_ && !open_device()) return Reading{};
        unsigned milliwatts = 0;
        if (power_(device_, &milliwatts) != 0) return Reading{};
        double watts = milliwatts / 1000.0;
        if (watts > kMaxWatts) return Reading{};
        return Reading{Outcome::reading, watts};
    }

private:
    template <typename Fn>
    bool bind(Fn& fn, const char* symbol) {
        fn = reinterpret_cast<Fn>(library_symbol(library_, symbol));
        return fn != nullptr;
    }

    bool open_device() {
        library_ = load_library(names_);
        if (!library_) return false;
        InitFn init = nullptr;
        CountFn count = nullptr;
        HandleFn handle = nullptr;
        NameFn name = nullptr;
        PciFn pci = nullptr;
        if (!bind(init, "nvmlInit_v2") || !bind(shutdown_, "nvmlShutdown") ||
            !bind(count, "nvmlDeviceGetCount_v2") || !bind(handle, "nvmlDeviceGetHandleByIndex_v2") ||
            !bind(name, "nvmlDeviceGetName") || !bind(power_, "nvmlDeviceGetPowerUsage") ||
            !bind(pci, "nvmlDeviceGetPciInfo_v3") || init() != 0) {
            release();
            return false;
        }
        initialised_ = true;
        unsigned devices = 0;
        NvmlDevice device = nullptr;
        if (count(&devices) != 0 || devices == 0 || handle(0, &device) != 0 || !device) {
            release();
            return false;
        }
        char text[kNameBytes] = "";
        if (name(device, text, kNameBytes) == 0) device_name_.assign(text, strnlen(text, kNameBytes));
        NvmlPciInfo info{};
        if (pci(device, &info) == 0) device_bus_id_ = sysfs_bus_id(std::string(info.bus_id, strnlen(info.bus_id, sizeof info.bus_id)));
        device_ = device;
        return true;
    }

    void release() {
        if (initialised_ && shutdown_) shutdown_();
        initialised_ = false;
        unload_library(library_);
        library_ = nullptr;
        device_ = nullptr;
    }

    std::vector<std::string> names_;
    std::string pci_root_;
    void* library_ = nullptr;
    bool initialised_ = false;
    ShutdownFn shutdown_ = nullptr;
    PowerFn power_ = nullptr;
    NvmlDevice device_ = nullptr;
    std::string device_name_;
    std::string device_bus_id_;  // sysfs form; empty until known
};

}  // namespace

std::unique_ptr<PowerSource> nvml_source(const std::vector<std::string>& library_names,
                                         const std::string& pci_root) {
    return std::make_unique<NvmlSource>(library_names, pci_root);
}
