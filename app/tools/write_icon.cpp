// write_icon FILE.ico: writes voltrace's icon as a Windows icon file, for the
// resource compiled into voltrace.exe. It runs on the build machine.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/icon_art.hpp"

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128}; // pixels

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image as the icon format keeps it: a bitmap header of twice the height
// (colour plus mask), 32-bit BGRA rows bottom-up, then the 1-bit mask rows,
// set where the icon is fully transparent.
std::vector<uint8_t> icon_image(int size) {
    std::vector<uint32_t> pixels = icon_pixels(size);
    const int mask_row_bytes = (size + 31) / 32 * 4;
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<uint32_t>(size));
    put32(out, static_cast<uint32_t>(size * 2));
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, 0);  // no compression
    put32(out, static_cast<uint32_t>(size * size * 4 + mask_row_bytes * size));
    for (int i = 0; i < 4; ++i) put32(out, 0); // resolution and palette: unused
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) put32(out, pixels[static_cast<size_t>(y) * size + x]);
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(mask_row_bytes, 0);
        for (int x = 0; x < size; ++x)
            if ((pixels[static_cast<size_t>(y) * size + x] >> 24) == 0) row[x / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_icon FILE.ico\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> images;
    for (int size : kSizes) images.push_back(icon_image(size));

    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 1); // an icon, not a cursor
    put16(file, static_cast<unsigned>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<uint8_t>(kSizes[i] % 256)); // 256 is written as 0
        file.push_back(static_cast<uint8_t>(kSizes[i] % 256));
        file.push_back(0); // no palette
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<uint32_t>(images[i].size()));
        put32(file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "write_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
