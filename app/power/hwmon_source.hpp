// A hwmon directory of a GPU: a power file in microwatts, or an energy
// counter in microjoules differenced over the monotonic clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/power/power_source.hpp"

// Too short an interval for a counter's resolution: keep the baseline.
inline constexpr double kMinEnergyIntervalSeconds = 0.05;

// Watts between two reads of an energy counter; false when the counter went
// backwards, too little time passed or the result is not a plausible draw.
bool energy_watts(std::uint64_t before_uj, double before_s, std::uint64_t now_uj, double now_s,
                  double& watts);

// A source for one hwmon directory; device_dir holds its power/runtime_status,
// label ("card1", "hwmon3") starts its legend, the driver's name follows. The
// first read picks the file: power1_average, power1_input, then
// energy1_input, energy2_input.
std::unique_ptr<PowerSource> hwmon_source(const std::string& hwmon_dir, const std::string& device_dir,
                                          const std::string& label);
