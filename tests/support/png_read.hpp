// A strict reader for the PNG files the screenshot writer makes (RGB, depth 8,
// one IDAT chunk, unfiltered rows), checking every chunk CRC and framing byte
// on the way; zlib inflates the image data and checks its Adler-32.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mktest {

struct PngFile {
    std::string problem;  // empty when the file is well formed
    std::uint32_t width = 0, height = 0;
    std::uint8_t zlib_header[2] = {0, 0};  // CMF and FLG of the IDAT stream
    std::vector<std::uint8_t> rgb;         // rows from the top, 3 bytes a pixel
    std::size_t file_size = 0;             // bytes
};

PngFile read_png(const std::string& path);

}  // namespace mktest
