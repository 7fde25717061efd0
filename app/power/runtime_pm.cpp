/*
 * Tells from sysfs text whether a GPU is runtime suspended, so callers can ask before a call that
 * would wake it. any_nvidia_asleep lists the display devices under the PCI root and checks the
 * status file of each. sysfs_bus_id turns NVML's bus id into the directory name that a caller
 * joins to that root for device_asleep. In the listing, a device whose vendor or class cannot be
 * read is left out.
 */
#include "app/power/runtime_pm.hpp"

#include <algorithm>
#include <cctype>

#include "app/power/attribute_file.hpp"
#include "app/power/directory.hpp"

namespace {

bool asleep_state(std::string state) {
    while (!state.empty() && std::isspace(static_cast<unsigned char>(state.back()))) state.pop_back();
    return state == "suspended" || state == "suspending";
}

}  // namespace

std::string runtime_status_file(const std::string& device_dir) { return device_dir + "/power/runtime_status"; }

bool device_asleep(const std::string& device_dir) {
    std::string state;
    return read_attribute_line(runtime_status_file(device_dir), state) && asleep_state(state);
}

bool device_asleep(KeptAttribute& runtime_status) {
    std::string state;
    return runtime_status.read_line(state) && asleep_state(state);
}

std::vector<std::string> nvidia_display_devices(const std::string& pci_root) {
    std::vector<std::string> found;
    for (const std::string& entry : directory_entries(pci_root)) {
        std::string dir = pci_root + "/" + entry;
        std::string vendor, cls;
        // The class check leaves out the GPU's audio function (0x0403xx).
        if (read_attribute_line(dir + "/vendor", vendor) && vendor.rfind("0x10de", 0) == 0 &&
            read_attribute_line(dir + "/class", cls) && cls.rfind("0x03", 0) == 0)
            found.push_back(dir);
    }
    return found;
}

bool any_nvidia_asleep(const std::string& pci_root) {
    std::vector<std::string> devices = nvidia_display_devices(pci_root);
    // With no NVIDIA device found the answer is false.
    return std::any_of(devices.begin(), devices.end(), [](const std::string& d) { return device_asleep(d); });
}

std::string sysfs_bus_id(const std::string& nvml_bus_id) {
    std::string id = nvml_bus_id;
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    // NVML writes the domain with eight digits, sysfs with four.
    std::size_t colon = id.find(':');
    // In "00000000:01:00.0" the colon is at 8, so the first 4 characters go; an id with its colon
    // at 4 or earlier stays whole.
    if (colon != std::string::npos && colon > 4) id.erase(0, colon - 4);
    return id;
}
