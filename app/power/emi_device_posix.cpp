// Only Windows has energy meter devices.
#include "app/power/emi_source.hpp"

std::vector<std::unique_ptr<EmiDevice>> energy_meter_devices() { return {}; }
