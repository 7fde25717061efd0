// The byte layouts of Windows' Energy Meter Interface (version 2): the
// metadata that names a meter's channels and the measurement that gives each
// channel's energy and time. Taken apart here with every bound checked: the
// bytes come from a driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint16_t kEmiVersion2 = 2;
inline constexpr std::uint32_t kEmiUnitPicowattHours = 0;

struct EmiChannel {
    std::uint32_t unit = 0;  // kEmiUnitPicowattHours for an energy channel
    std::string name;        // UTF-8 ("RAPL_Package0_PP1")
};

struct EmiMetadata {
    std::string oem;
    std::string model;
    std::uint16_t revision = 0;
    std::vector<EmiChannel> channels;
};

// One channel's measurement.
struct EmiSample {
    std::uint64_t picowatt_hours = 0;  // energy since the meter began
    std::uint64_t time_100ns = 0;      // the meter's time of it
};

// The version 2 metadata in bytes; false (with a reason) when the blob is
// shorter than its header, a channel or a channel's name runs past its end,
// or a name's size is not whole UTF-16 characters. Zero channels are valid.
bool parse_emi_metadata(const unsigned char* bytes, std::size_t size, EmiMetadata& out, std::string& error);

// The bytes of one channel's measurement; a measurement holds one per channel.
inline constexpr std::size_t kEmiChannelMeasurementBytes = 16;

// Channel index's sample from a measurement; false when it lies past the end.
bool emi_channel_sample(const unsigned char* bytes, std::size_t size, std::size_t index, EmiSample& out);
