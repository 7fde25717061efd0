// A PNG encoder for 8-bit RGB images: unfiltered rows deflated by zlib at
// level 6 into a single IDAT chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb: width × height pixels, rows from the top, three bytes (r, g, b) each,
// no row padding. Creates missing parent directories of path. On failure
// returns false and sets error.
bool mk_write_png_rgb(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgb, std::string& error);
