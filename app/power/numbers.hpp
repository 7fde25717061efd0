// What a power source's text must look like to count as a reading.
#pragma once

#include <cstdint>
#include <string_view>

// The largest reading accepted, watts: the biggest boards draw a few kilowatts.
inline constexpr double kMaxWatts = 10000;

// text without the white space around it.
std::string_view trimmed(std::string_view text);

// True when text, apart from surrounding white space, is one plain decimal
// number (digits, an optional point and fraction, an optional exponent) that
// is finite; no sign, hex, comma or trailing text.
bool parse_plain_decimal(std::string_view text, double& value);

// A reading from text in watts (nvidia-smi) or microwatts (a power file):
// a plain decimal number between 0 and kMaxWatts watts.
bool watts_from_text(std::string_view text, double& watts);
bool watts_from_microwatts_text(std::string_view text, double& watts);

// An energy counter's value: decimal digits only, microjoules, fits 64 bits.
bool parse_counter(std::string_view text, std::uint64_t& microjoules);
