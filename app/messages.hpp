// The texts voltrace prints and shows, in one place: the console lines, the
// status and summary lines and the energy line.
#pragma once

#include <cstddef>
#include <string>

#include "app/energy_meter.hpp"

inline constexpr const char* kNoGpuHint = "(no GPU -- use Show example data for a synthetic trace)";
inline constexpr const char* kAsleepText = "voltrace: GPU asleep (not polled)";
inline constexpr const char* kLostText = "voltrace: lost GPU power source";
inline constexpr const char* kLookingText = "voltrace: looking for GPUs";
inline constexpr const char* kMockStatus = "voltrace (mock trace, W)";
inline constexpr const char* kNoSamplesText = "(no samples yet)";

// "voltrace: source: <name>", the status and console line of a source.
std::string source_line(const std::string& source_name);

// "  %5.0fs %6.1fW |<bar>|": seconds since sampling began (one decimal when
// the period is not whole seconds), the watts and their bar against scale.
std::string reading_line(double seconds, double watts, double scale, bool whole_seconds);

// The value with that many decimals, as printf's "%.*f" writes it (a list
// formats a dozen of them a reading, where printf costs most).
std::string fixed_text(double value, int decimals);

// Seconds as the list's TIME column and the graph's labels show them.
std::string seconds_text(double seconds, bool whole_seconds);

// "energy 0.123 Wh over 0:05:00, average 42.0 W[, limit 250 W]"; empty before
// the meter started.
std::string energy_line(const EnergyMeter& energy, double limit_w);

// "voltrace: stopped after N samples; watts min .., max .., last .. W".
std::string stopped_line(std::size_t samples, double min_w, double max_w, double last_w);

// The summary of a GPU's readings held: source (cut to 80 characters), count,
// statistics and the trend per sample from the first to the last.
std::string summary_line(const std::string& source, std::size_t samples, double min_w, double max_w,
                         double last_w, double first_w);

// The example trace's summary.
std::string example_line(std::size_t samples, double min_w, double max_w, double last_w, double first_w);
