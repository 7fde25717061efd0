// A hwmon directory of a GPU: a power file in microwatts, or an energy
// counter in microjoules differenced over the monotonic clock.
#pragma once

#include <memory>
#include <string>

#include "app/power/monotonic.hpp"
#include "app/power/power_source.hpp"

// How often the driver's power limit is read again (seconds): it changes by
// hand, not by the tick.
inline constexpr double kLimitEverySeconds = 10;

// A source for one hwmon directory; device_dir holds its power/runtime_status,
// label ("card1", "hwmon3") starts its legend, the driver's name follows. The
// first read picks the file: power1_average, power1_input, then
// energy1_input, energy2_input. The chosen file and the runtime status stay
// open and are read anew each time; clock (seconds) times the energy
// counter and the limit's reads.
std::unique_ptr<PowerSource> hwmon_source(const std::string& hwmon_dir, const std::string& device_dir,
                                          const std::string& label, double (*clock)() = monotonic_seconds);
