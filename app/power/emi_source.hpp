// Windows' Energy Meter Interface (Windows 11): the integrated GPU's energy
// from the meter channel RAPL_Package0_PP1, differenced over the meter's
// own time. No library: the meters are devices read with four requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/power/power_source.hpp"

// One energy meter device, open for reading.
class EmiDevice {
public:
    virtual ~EmiDevice() = default;
    // The interface version the meter speaks; false when it does not answer.
    virtual bool version(std::uint16_t& version) = 0;
    // The whole metadata blob.
    virtual bool metadata(std::vector<unsigned char>& bytes) = 0;
    // A measurement of every channel into bytes, whose size the caller sets.
    virtual bool measurement(std::vector<unsigned char>& bytes) = 0;
};

using EnergyMeters = std::function<std::vector<std::unique_ptr<EmiDevice>>()>;

// The system's energy meter devices: none outside Windows, and none on
// Windows before 11 or on machines whose firmware offers no meter.
std::vector<std::unique_ptr<EmiDevice>> energy_meter_devices();

// The channel's name: the integrated GPU. The package's, the cores' and
// DRAM's channels, and AMD's, are not GPU power.
inline constexpr const char* kEmiGpuChannel = "RAPL_Package0_PP1";

// The integrated GPU of the first meter that has its channel; meters are
// looked for at the first read.
std::unique_ptr<PowerSource> emi_source(EnergyMeters meters);
