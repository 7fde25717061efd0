// What libpng, the reference decoder, makes of a PNG file (Linux only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mktest {

// The file's pixels as 8-bit RGB, rows from the top; empty when libpng
// refuses the file. width and height are set on success.
std::vector<std::uint8_t> libpng_decode(const std::string& path, std::uint32_t& width, std::uint32_t& height);

}  // namespace mktest
