/*
 * Decodes a PNG through libpng's simplified API in two steps: the header first, then the pixels.
 */
#include "tests/support/libpng_decode.hpp"

#include <png.h>

namespace mktest {

std::vector<std::uint8_t> libpng_decode(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    // Set before the buffer is sized: PNG_IMAGE_SIZE depends on it, giving 3 bytes a pixel here.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = image.width;
    height = image.height;
    return rgb;
}

}  // namespace mktest
