#include "app/power/discovery.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/power/adl_source.hpp"
#include "app/power/attribute_file.hpp"
#include "app/power/directory.hpp"
#include "app/power/hwmon_source.hpp"
#include "app/power/igcl_source.hpp"
#include "app/power/numbers.hpp"
#include "app/power/nvml_source.hpp"
#include "app/power/platform_sources.hpp"
#include "app/power/smi_source.hpp"

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "card0", "card10": DRM connectors (card0-DP-1) and render nodes are not cards.
bool is_card(const std::string& name) {
    return name.size() > 4 && starts_with(name, "card") &&
           std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const char* const kGpuDrivers[] = {"amdgpu", "radeon", "nouveau", "i915", "xe"};

// "i915_gt0": one tile of a multi-tile card, whose energy the card's own
// device already counts.
bool gpu_tile_hwmon_name(const std::string& name) {
    std::string_view t = trimmed(name);
    return std::any_of(std::begin(kGpuDrivers), std::end(kGpuDrivers), [&](const std::string& driver) {
        std::string prefix = driver + "_gt";
        return t.size() > prefix.size() && t.substr(0, prefix.size()) == prefix &&
               std::all_of(t.begin() + prefix.size(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

void add_hwmon_dirs(const std::string& dir, const std::string& device, const std::string& card,
                    std::vector<std::unique_ptr<PowerSource>>& files) {
    for (const std::string& entry : directory_entries(dir)) {
        if (!starts_with(entry, "hwmon")) continue;
        std::string name;
        if (read_attribute_line(dir + "/" + entry + "/name", name) && gpu_tile_hwmon_name(name)) continue;
        files.push_back(hwmon_source(dir + "/" + entry, device, card));
    }
}

// A device directory with its links resolved, so that a card's device and the
// hwmon class's device link compare equal; empty when it does not resolve.
std::string resolved(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? std::string() : p.generic_string();
}

std::vector<std::string> or_system(const std::vector<std::string>& given,
                                   std::vector<std::string> (*system)()) {
    return given.empty() ? system() : given;
}

}  // namespace

bool gpu_hwmon_name(const std::string& name) {
    std::string_view t = trimmed(name);
    return std::any_of(std::begin(kGpuDrivers), std::end(kGpuDrivers), [&](const char* driver) { return t == driver; });
}

PowerCandidates power_candidates(const PowerRoots& roots) {
    PowerCandidates c;
    c.nvml = nvml_source(or_system(roots.nvml, nvml_library_paths), roots.pci);
    // Linux has neither library.
    std::vector<std::string> adl = or_system(roots.adl, adl_library_paths);
    std::vector<std::string> igcl = or_system(roots.igcl, igcl_library_paths);
    if (!adl.empty()) c.libraries.push_back(adl_source(adl));
    if (!igcl.empty()) c.libraries.push_back(igcl_source(igcl));
    c.nvidia_smi = nvidia_smi_source(roots.pci, or_system(roots.nvidia_smi, nvidia_smi_paths));
    // A DRM card is a GPU; its hwmon directories sit under <card>/device/hwmon.
    std::set<std::string> card_devices;
    for (const std::string& card : directory_entries(roots.drm)) {
        if (!is_card(card)) continue;
        std::string device = roots.drm + "/" + card + "/device";
        std::size_t had = c.files.size();
        add_hwmon_dirs(device + "/hwmon", device, card, c.files);
        if (c.files.size() > had) card_devices.insert(resolved(device));
    }
    // The hwmon class lists hwmon directories themselves, of every driver;
    // a GPU already reached through its DRM card is not counted again.
    for (const std::string& entry : directory_entries(roots.hwmon)) {
        std::string dir = roots.hwmon + "/" + entry;
        std::string name;
        if (!starts_with(entry, "hwmon") || !read_attribute_line(dir + "/name", name) || !gpu_hwmon_name(name))
            continue;
        std::string device = resolved(dir + "/device");
        if (!device.empty() && card_devices.count(device)) continue;
        c.files.push_back(hwmon_source(dir, dir + "/device", entry));
    }
    c.files.push_back(emi_source(roots.energy_meters ? roots.energy_meters : EnergyMeters(energy_meter_devices)));
    return c;
}
