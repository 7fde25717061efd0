#include "app/power/runtime_pm.hpp"

#include <algorithm>
#include <cctype>

#include "app/power/attribute_file.hpp"
#include "app/power/directory.hpp"

bool device_asleep(const std::string& device_dir) {
    std::string state;
    if (!read_attribute_line(device_dir + "/power/runtime_status", state)) return false;
    while (!state.empty() && std::isspace(static_cast<unsigned char>(state.back()))) state.pop_back();
    return state == "suspended" || state == "suspending";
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
    return std::any_of(devices.begin(), devices.end(), device_asleep);
}

std::string sysfs_bus_id(const std::string& nvml_bus_id) {
    std::string id = nvml_bus_id;
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    // NVML writes the domain with eight digits, sysfs with four.
    std::size_t colon = id.find(':');
    if (colon != std::string::npos && colon > 4) id.erase(0, colon - 4);
    return id;
}
