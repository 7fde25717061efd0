#include "app/power/adl_source.hpp"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "app/power/device_name.hpp"
#include "app/power/numbers.hpp"
#include "app/power/shared_library.hpp"

namespace {

// The entry points and records used, declared from ADL's public C interface
// (Windows layout). x64 has one calling convention, so the callback's
// __stdcall needs no mark. Every call returns 0 (ADL_OK) on success.
struct AdlAdapterInfo {
    int size;
    int adapter_index;
    char udid[256];
    int bus, device, function;
    int vendor_id;  // AMD's reads 1002: the hexadecimal id's digits in decimal
    char adapter_name[256];
    char display_name[256];
    int present;
    int exist;
    char driver_path[256];
    char driver_path_ext[256];
    char pnp_string[256];
    int os_display_index;
};
static_assert(sizeof(AdlAdapterInfo) == 1572, "ADL's AdapterInfo");
static_assert(offsetof(AdlAdapterInfo, bus) == 264 && offsetof(AdlAdapterInfo, adapter_name) == 280 &&
                  offsetof(AdlAdapterInfo, present) == 792,
              "ADL's AdapterInfo fields");

struct AdlPmLogSensor {
    int supported;
    int value;  // whole watts for the power sensors
};
constexpr int kAdlPmLogSensors = 256;
struct AdlPmLogDataOutput {
    int size;
    AdlPmLogSensor sensors[kAdlPmLogSensors];
};
static_assert(sizeof(AdlPmLogDataOutput) == 2052, "ADL's ADLPMLogDataOutput");

// Sensor indices of the PM log.
constexpr int kAsicPowerSensor = 23;
constexpr int kBoardPowerSensor = 73;  // the whole card, RDNA 3 and later

using AdlContext = void*;
using MallocCallback = void* (*)(int bytes);
using CreateFn = int (*)(MallocCallback, int enumerate_connected, AdlContext*);
using DestroyFn = int (*)(AdlContext);
using CountFn = int (*)(AdlContext, int*);
using InfoFn = int (*)(AdlContext, AdlAdapterInfo*, int bytes);
using PmLogFn = int (*)(AdlContext, int adapter_index, AdlPmLogDataOutput*);

// What ADL allocates through the callback is the caller's; the few calls
// used here hand nothing back, so nothing is freed.
void* adl_malloc(int bytes) { return bytes > 0 ? std::malloc(static_cast<std::size_t>(bytes)) : nullptr; }

// More adapters than any machine has: a count beyond it is not believed.
constexpr int kMaxAdapters = 256;

struct AdlGpu {
    int adapter_index;  // the first present adapter of the GPU
    std::string name;
};

bool amd_vendor(int id) { return id == 1002 || id == 0x1002; }

// The library with its context, shared by the sources of its GPUs; destroyed
// and unloaded with the last of them.
class AdlLibrary {
public:
    explicit AdlLibrary(const std::vector<std::string>& paths) : library_(paths) {
        CreateFn create = nullptr;
        CountFn count = nullptr;
        InfoFn info = nullptr;
        if (!library_.bind(create, "ADL2_Main_Control_Create") ||
            !library_.bind(destroy_, "ADL2_Main_Control_Destroy") ||
            !library_.bind(count, "ADL2_Adapter_NumberOfAdapters_Get") ||
            !library_.bind(info, "ADL2_Adapter_AdapterInfo_Get") ||
            !library_.bind(pm_log_, "ADL2_New_QueryPMLogData_Get") || create(adl_malloc, 1, &context_) != 0 ||
            !context_) {
            release();
            return;
        }
        find_gpus(count, info);
    }
    ~AdlLibrary() { release(); }
    AdlLibrary(const AdlLibrary&) = delete;
    AdlLibrary& operator=(const AdlLibrary&) = delete;

    const std::vector<AdlGpu>& gpus() const { return gpus_; }

    // The GPU's draw: board power where the card reports it, else ASIC power.
    Reading read(int adapter_index) const {
        AdlPmLogDataOutput out{};
        out.size = sizeof out;
        if (pm_log_(context_, adapter_index, &out) != 0) return Reading{};
        for (int sensor : {kBoardPowerSensor, kAsicPowerSensor}) {
            const AdlPmLogSensor& s = out.sensors[sensor];
            if (!s.supported) continue;
            if (s.value < 0 || s.value > kMaxWatts) return Reading{};
            return Reading{Outcome::reading, static_cast<double>(s.value)};
        }
        return Reading{};
    }

private:
    void find_gpus(CountFn count, InfoFn info) {
        int adapters = 0;
        if (count(context_, &adapters) != 0 || adapters <= 0 || adapters > kMaxAdapters) return;
        std::vector<AdlAdapterInfo> list(static_cast<std::size_t>(adapters));
        for (AdlAdapterInfo& a : list) a.size = sizeof a;
        if (info(context_, list.data(), static_cast<int>(list.size() * sizeof(AdlAdapterInfo))) != 0) return;
        std::vector<std::tuple<int, int, int>> seen;
        for (const AdlAdapterInfo& a : list) {
            if (!amd_vendor(a.vendor_id) || !a.present) continue;
            std::tuple<int, int, int> place{a.bus, a.device, a.function};
            bool known = false;
            for (const auto& s : seen) known = known || s == place;
            if (known) continue;
            seen.push_back(place);
            gpus_.push_back(AdlGpu{a.adapter_index,
                                   printable_name(std::string_view(a.adapter_name,
                                                                   strnlen(a.adapter_name, sizeof a.adapter_name)))});
        }
    }

    void release() {
        if (context_ && destroy_) destroy_(context_);
        context_ = nullptr;
        library_.unload();
    }

    SharedLibrary library_;
    AdlContext context_ = nullptr;
    DestroyFn destroy_ = nullptr;
    PmLogFn pm_log_ = nullptr;
    std::vector<AdlGpu> gpus_;
};

class AdlSource : public PowerSource {
public:
    // The first GPU, whose first read loads the library.
    explicit AdlSource(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    // A further GPU of a library already up.
    AdlSource(std::shared_ptr<AdlLibrary> library, std::size_t index)
        : library_(std::move(library)), index_(index) {}

    std::string kind() const override { return "adl"; }
    std::string name() const override { return "ADL (" + gpu_name() + ")"; }
    std::string legend() const override {
        std::string legend = "ADL " + std::to_string(index_);
        return gpu_name().empty() ? legend : legend + " " + gpu_name();
    }
    std::string vendor() const override { return "0x1002"; }
    bool asleep() const override { return false; }  // Windows has no runtime power state to look at

    Reading read() override {
        if (!library_) {
            library_ = std::make_shared<AdlLibrary>(paths_);
            if (library_->gpus().empty()) {
                library_.reset();
                return Reading{Outcome::gone};
            }
        }
        return library_->read(library_->gpus()[index_].adapter_index);
    }

    std::vector<std::unique_ptr<PowerSource>> others() override {
        std::vector<std::unique_ptr<PowerSource>> found;
        if (!library_ || index_ != 0) return found;
        for (std::size_t i = 1; i < library_->gpus().size(); ++i)
            found.push_back(std::make_unique<AdlSource>(library_, i));
        return found;
    }

private:
    std::string gpu_name() const { return library_ ? library_->gpus()[index_].name : std::string(); }

    std::vector<std::string> paths_;
    std::shared_ptr<AdlLibrary> library_;  // null until the first read loaded it
    std::size_t index_ = 0;
};

}  // namespace

std::unique_ptr<PowerSource> adl_source(const std::vector<std::string>& library_paths) {
    return std::make_unique<AdlSource>(library_paths);
}
