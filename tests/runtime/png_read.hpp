// A strict reader for the PNG files the screenshot writer makes (RGB, depth 8,
// stored deflate blocks), checking every checksum and framing byte on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mktest {

struct StoredPng {
    std::string problem;  // empty when the file is well formed
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> block_lengths;  // stored deflate blocks, in order
    std::vector<std::uint8_t> rgb;             // rows from the top, 3 bytes a pixel
    std::size_t file_size = 0;                 // bytes
};

StoredPng read_stored_png(const std::string& path);

// Table-driven CRC-32 and plain Adler-32, written apart from the writer's.
std::uint32_t reference_crc32(const std::uint8_t* data, std::size_t n);
std::uint32_t reference_adler32(const std::uint8_t* data, std::size_t n);

}  // namespace mktest
